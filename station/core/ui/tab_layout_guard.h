#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QTabWidget>

class QStyle;

// A tab widget places its bar and pages again and repaints the whole of
// itself on every layout request, and a request reaches it whenever a
// widget on one of its pages changes its size hint: a live value label does
// so with nearly every status record, which repainted the whole page (chart
// and buttons) many times a second. The guard lets a request through only
// when something the tab widget places from has changed since the last one
// it let through; otherwise it passes the size hints on to the window's
// layout, as the tab widget would, and leaves the pages unpainted.
class TabLayoutGuard : public QObject {
public:
    explicit TabLayoutGuard(QTabWidget *tabs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placement {
        QSize size;
        QStyle *style = nullptr;
        QTabWidget::TabPosition position = QTabWidget::North;
        QTabWidget::TabShape shape = QTabWidget::Rounded;
        bool document_mode = false;
        bool bar_shown = false;
        QSize bar_hint;
        QRect bar_geometry;
        QRect pages_geometry;
        bool corners_shown[2] = {false, false};
        QSize corner_hints[2];
        QRect corner_geometries[2];
        bool operator==(const Placement &) const = default;
    };
    Placement placement() const;

    QTabWidget *tabs_;
    QWidget *pages_;
    Placement placed_;
    bool known_ = false;
};
