#pragma once

#include "core/results/results_table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <array>

// Shows the results table in StringGrid_results: header texts from the
// message table, light green rows for code 0 and light red for any other
// code, struck-out text for invalidated rows.
class ResultsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsGridModel(const ResultsTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table changed as a whole (clear, delete, invalidate, reload).
    void reset();
    // One row was appended at the end.
    void row_appended();
    // Cells of one row changed (flag, tool-controller columns).
    void row_changed(int row);

    void set_header_colors(const QColor &background, const QColor &text);

private:
    const ResultsTable &table_;
    QColor header_background_;
    QColor header_text_;
};
