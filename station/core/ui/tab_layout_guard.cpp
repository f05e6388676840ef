/*
 * Filters the tab widget's layout requests by comparing a snapshot of its placement with the one
 * taken after the last request let through. Equal snapshots end in updateGeometry() alone;
 * otherwise the widget lays itself out and a new snapshot is stored.
 */
#include "core/ui/tab_layout_guard.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTabBar>

TabLayoutGuard::TabLayoutGuard(QTabWidget *tabs)
    : QObject(tabs), tabs_(tabs),
      pages_(tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
{
    tabs->installEventFilter(this);
}

TabLayoutGuard::Placement TabLayoutGuard::placement() const
{
    Placement p;
    p.size = tabs_->size();
    p.style = tabs_->style();
    p.position = tabs_->tabPosition();
    p.shape = tabs_->tabShape();
    p.document_mode = tabs_->documentMode();
    const QTabBar *bar = tabs_->tabBar();
    p.bar_shown = bar->isVisibleTo(tabs_);
    p.bar_hint = bar->sizeHint();
    p.bar_geometry = bar->geometry();
    p.pages_geometry = pages_->geometry();
    const Qt::Corner corners[2] = {Qt::TopLeftCorner, Qt::TopRightCorner};
    for (int i = 0; i < 2; ++i) {
        if (const QWidget *corner = tabs_->cornerWidget(corners[i])) {
            p.corners_shown[i] = corner->isVisibleTo(tabs_);
            p.corner_hints[i] = corner->sizeHint();
            p.corner_geometries[i] = corner->geometry();
        }
    }
    return p;
}

bool TabLayoutGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != tabs_ || event->type() != QEvent::LayoutRequest || !pages_)
        return false;
    if (known_ && placement() == placed_) {
        tabs_->updateGeometry();
        return true;
    }
    // Calling event() directly bypasses event filters, so the guard does not meet this request
    // again; the cast is needed because QTabWidget::event() is protected.
    static_cast<QObject *>(tabs_)->event(event);
    // Taken after the layout, so that the geometries it has just set count as unchanged next time.
    placed_ = placement();
    known_ = true;
    return true;
}
