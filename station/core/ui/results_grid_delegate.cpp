#include "core/ui/results_grid_delegate.h"

#include <QFont>
#include <QPainter>

namespace {
constexpr int right_margin = 2;
}

QColor ResultsGridDelegate::row_color(bool result_ok, bool selected)
{
    if (result_ok)
        return selected ? QColor(0xD0, 0xFF, 0xD0) : QColor(0xE0, 0xFF, 0xE0);
    return selected ? QColor(0xFF, 0xD0, 0xD0) : QColor(0xFF, 0xE0, 0xE0);
}

void ResultsGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The model gives the unselected colour; a selected row gets the darker
    // one of the same hue instead of the style's highlight.
    const QColor base = index.data(Qt::BackgroundRole).value<QColor>();
    const bool ok = base == row_color(true, false);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, row_color(ok, selected));
    if (selected) {
        // The darker fill alone is hard to tell apart on most screens: a
        // selected row is also framed above and below in its own hue.
        painter->setPen(ok ? QColor(0x00, 0x80, 0x00) : QColor(0xC0, 0x00, 0x00));
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        painter->setFont(font.value<QFont>());
    painter->setPen(Qt::black);
    const QRect text_rect = option.rect.adjusted(0, 0, -right_margin, 0);
    painter->drawText(text_rect, Qt::AlignRight | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
