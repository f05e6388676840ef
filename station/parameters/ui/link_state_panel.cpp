/*
 * Paints the status panel as a plain block of colour: each repaint passes the label's current text
 * to colour_of and fills the contents rectangle with the result.
 */
#include "parameters/ui/link_state_panel.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

QColor LinkStatePanel::colour_of(const QString &text)
{
    if (text == QLatin1String(" "))
        return QColor(0x00, 0xFF, 0x00);
    if (text == QLatin1String(">"))
        return QColor(0xFF, 0xFF, 0x00);
    if (text == QLatin1String("E"))
        return QColor(0xFF, 0x00, 0x00);
    return QApplication::palette().color(QPalette::Button);
}

// StatusBar1DrawPanel for panel 3: the rectangle filled, no text drawn.
void LinkStatePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), colour_of(text()));
}
