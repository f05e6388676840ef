#pragma once

#include <QStyledItemDelegate>

// Paints the cells of StringGrid_results as the station always has: light
// green rows for result code 0 and light red for any other, a little darker
// and framed in their hue when selected, black text right-aligned at the cell's right margin, struck
// out for invalidated rows. The colours and the font come from the model.
class ResultsGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The background of a data row: `selected` darkens it.
    static QColor row_color(bool result_ok, bool selected);
};
