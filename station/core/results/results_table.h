#pragma once

#include "core/results/result_dataset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The data behind the results grid: data rows (row 1 of the grid is
// rows()[0]) with 46 text columns and each row's time. An empty grid still
// has one empty row.
//
// A shift adds thousands of rows that stay until the grid is cleared: each
// row is kept packed (its cells' UTF-8 texts, each after its length), about
// a tenth of 46 separate texts, and unpacked when it is read.
class ResultsTable {
public:
    static constexpr int max_rows = 65535;

    ResultsTable() { clear_results(); }

    void clear_results();
    // Appends a result row; false when the grid is full.
    bool append(const ResultRow &row, double date_time);

    int result_count() const { return result_count_; }
    int row_count() const { return int(rows_.size()); }
    bool holds_results() const { return result_count_ > 0; }
    ResultRow row(int index) const { return unpack(rows_.at(size_t(index))); }
    QString cell(int row, int column) const;
    double results_date(int index) const { return dates_.at(size_t(index)); }

    // Removes `count` rows from `first` (0-based data rows) and renumbers;
    // returns the stamps (DATECOL texts) of the removed rows.
    QStringList delete_rows(int first, int count);
    // Flags rows first..last invalid; returns their stamps.
    QStringList invalidate_rows(int first, int last);
    // The same for any set of rows (0-based data rows, in any order; rows
    // that hold no result are left alone), in one pass.
    QStringList delete_row_set(std::vector<int> rows);
    QStringList invalidate_row_set(std::vector<int> rows);

    void set_cell(int row, int column, const QString &text);

private:
    static QByteArray pack(const ResultRow &row);
    static ResultRow unpack(const QByteArray &packed);
    // Row numbers (column 0) from 1 on, where a row holds a result.
    void renumber();

    std::vector<QByteArray> rows_;
    std::vector<double> dates_;
    int result_count_ = 0;
};
