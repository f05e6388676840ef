#include "core/ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void keep_on_screen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame (title bar, borders) is known once the window system has
    // framed the window; before that it counts as none.
    const QRect frame = window->frameGeometry();
    const int extra_width = frame.width() - window->width();
    const int extra_height = frame.height() - window->height();
    const QSize room(area.width() - extra_width, area.height() - extra_height);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(std::max(std::min(window->width(), room.width()), window->minimumWidth()),
                       std::max(std::min(window->height(), room.height()), window->minimumHeight()));
    const QSize outer(window->width() + extra_width, window->height() + extra_height);
    int left = frame.left();
    int top = frame.top();
    // Right and bottom edges first, so the left edge and the title bar win
    // when the window is larger than the area.
    left = std::min(left, area.right() + 1 - outer.width());
    top = std::min(top, area.bottom() + 1 - outer.height());
    left = std::max(left, area.left());
    top = std::max(top, area.top());
    if (left != frame.left() || top != frame.top())
        window->move(left, top);
}
