/*
 * Serves the results table to a view cell by cell, with colours, strike-out and header texts
 * worked out on request. The model keeps a reference and no copy, so the table must outlive it.
 * Whoever changes the table does so first and then calls reset(), row_appended() or row_changed(),
 * which tell the view to read again through data() and headerData().
 */
#include "core/ui/results_grid_model.h"

#include "core/texts/message_texts.h"

#include <QFont>

ResultsGridModel::ResultsGridModel(const ResultsTable &table, QObject *parent)
    : QAbstractTableModel(parent), table_(table), header_background_(Qt::white), header_text_(Qt::black)
{
}

int ResultsGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : table_.row_count();
}

int ResultsGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : results_column_count;
}

QVariant ResultsGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= table_.row_count())
        return {};
    // One cell read at a time: the table keeps its rows packed.
    switch (role) {
    case Qt::DisplayRole:
        return table_.cell(index.row(), index.column());
    // Column 9 holds the result code and is read whichever column is asked for, so the whole row
    // gets one colour.
    case Qt::BackgroundRole:
        // An unreadable code is not OK: light red like any other code but 0.
        return read_result_code(table_.cell(index.row(), 9)) == 0 ? QColor(0xE0, 0xFF, 0xE0)
                                                                   : QColor(0xFF, 0xE0, 0xE0);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::FontRole: {
        QFont f;
        // Anything but "1" in VALIDCOL strikes the text out, an empty cell included.
        f.setStrikeOut(table_.cell(index.row(), VALIDCOL) != QLatin1String("1"));
        return f;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ResultsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Column 2 takes its text from slot 302; from DATECOL on the header stays empty.
        return section < DATECOL ? Messages[300 + section] : QString();
    case Qt::BackgroundRole:
        return header_background_;
    case Qt::ForegroundRole:
        return header_text_;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

void ResultsGridModel::reset()
{
    beginResetModel();
    endResetModel();
}

void ResultsGridModel::row_appended()
{
    // The first result fills the grid's empty row 1 instead of adding one.
    if (table_.row_count() == 1) {
        emit dataChanged(index(0, 0), index(0, results_column_count - 1));
        return;
    }
    // The table has already grown, so its last row is the new one: with 4 rows, index 3 is
    // announced.
    beginInsertRows({}, table_.row_count() - 1, table_.row_count() - 1);
    endInsertRows();
}

void ResultsGridModel::row_changed(int row)
{
    emit dataChanged(index(row, 0), index(row, results_column_count - 1));
}

void ResultsGridModel::set_header_colors(const QColor &background, const QColor &text)
{
    header_background_ = background;
    header_text_ = text;
    // The colours are stored before the signal, because views answer it by calling headerData().
    emit headerDataChanged(Qt::Horizontal, 0, results_column_count - 1);
}
