/*
 * Shows a picture at its natural size in the middle of the widget, and reports that size to the
 * layout; without a picture it paints nothing.
 */
#include "parameters/ui/picture_box.h"

#include <QPainter>

PictureBox::PictureBox(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
}

void PictureBox::setPixmap(const QPixmap &picture)
{
    picture_ = picture;
    // The size hint depends on the picture, so the layout must ask again.
    updateGeometry();
    update();
}

QSize PictureBox::sizeHint() const { return picture_.isNull() ? QSize(0, 0) : picture_.deviceIndependentSize().toSize(); }

void PictureBox::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    // Logical size: 200 pixels at ratio 2 take 100 units, so a widget 300 wide draws from x = 100.
    const QSize size = picture_.deviceIndependentSize().toSize();
    // Centred, never scaled: logos are drawn for their place.
    painter.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), picture_);
}
