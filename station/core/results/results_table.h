#pragma once

#include "core/results/result_dataset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The data behind the results grid: data rows (row 1 of the grid is
// row(0)) with 46 text columns and each row's time. An empty grid still
// has one empty row.
//
// A shift adds thousands of rows that stay until the grid is cleared: each
// row is kept packed (its cells' UTF-8 texts, each after its length), and
// the rows go in blocks of `block_rows`; every full block but the last is
// compressed, where the texts that repeat from row to row (date, part data,
// serial, units) take next to nothing. The newest rows, which the grid shows
// and the tool controller's values still fill, stay plain. Reads unpack what
// they need; the last two compressed blocks read stay uncompressed, so that
// painting the visible rows or reading the rows in order uncompresses each
// block once. That cache makes reads not thread-safe: one thread owns a table.
class ResultsTable {
public:
    static constexpr int max_rows = 65535;
    static constexpr int block_rows = 64;

    ResultsTable() { clear_results(); }

    void clear_results();
    // Appends a result row; false when the grid is full.
    bool append(const ResultRow &row, double date_time);

    int result_count() const { return result_count_; }
    int row_count() const { return int(sealed_.size()) * block_rows + int(open_.size()); }
    bool holds_results() const { return result_count_ > 0; }
    ResultRow row(int index) const { return unpack(packed_row(index)); }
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
    using PackedRows = std::vector<QByteArray>;

    static QByteArray pack(const ResultRow &row);
    static ResultRow unpack(const char *packed);
    static QString cell_of(const char *packed, int column);
    static QByteArray with_cell(const QByteArray &packed, int column, const QString &text);

    // A row's packed form; points into the table, valid until the next call.
    // Throws std::out_of_range for a row the table does not have.
    const char *packed_row(int row) const;
    // The rows of full block `block`.
    PackedRows unseal(size_t block) const;
    static QByteArray seal(const PackedRows &rows);
    // Takes every row from the start of the block holding `row` out of the
    // blocks, as plain rows; `put_rows` puts them back, sealing full blocks.
    // Returns the first row taken.
    int take_rows_from(int row, PackedRows &rows);
    void put_rows(PackedRows &&rows);
    // Calls `edit` for each row of `rows` (sorted, in range) with its packed
    // form, which it may change; each compressed block is rebuilt once.
    template <typename Edit> void edit_rows(const std::vector<int> &rows, Edit edit);
    // Row numbers (column 0) from 1 on, where a row holds a result: `tail`
    // holds the rows from `first` on; the rows before it are in order unless
    // a row number was written by hand.
    void renumber(PackedRows &tail, int first);
    QStringList invalidate_sorted(const std::vector<int> &rows);

    std::vector<QByteArray> sealed_; // full blocks, compressed
    PackedRows open_;                // the rows after them, up to block_rows
    std::vector<double> dates_;
    int result_count_ = 0;
    // A row number set by set_cell that is not the row's own: the next
    // renumber goes over every row.
    bool numbers_edited_ = false;

    // The last two compressed blocks read, uncompressed, and where their
    // rows start: the visible rows of the grid may lie in two blocks.
    struct ReadBlock {
        size_t block = size_t(-1);
        QByteArray bytes;
        std::array<qsizetype, block_rows> starts{};
    };
    mutable std::array<ReadBlock, 2> read_;
    mutable size_t read_last_ = 0; // the one read last
    void forget_read_blocks() const;
};
