#include "core/results/results_table.h"

#include <algorithm>

namespace {
// Sorted, without duplicates, and only rows that hold a result.
std::vector<int> result_rows(std::vector<int> rows, int result_count)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= result_count; }),
               rows.end());
    return rows;
}
} // namespace

void ResultsTable::clear_results()
{
    rows_.assign(1, ResultRow{});
    dates_.assign(1, 0.0);
    result_count_ = 0;
}

bool ResultsTable::append(const ResultRow &row, double date_time)
{
    if (result_count_ >= max_rows)
        return false;
    if (result_count_ == 0) {
        rows_[0] = row;
        dates_[0] = date_time;
    } else {
        rows_.push_back(row);
        dates_.push_back(date_time);
    }
    ++result_count_;
    rows_[size_t(result_count_ - 1)][0] = QString::number(result_count_);
    return true;
}

QStringList ResultsTable::delete_rows(int first, int count)
{
    QStringList stamps;
    if (!holds_results() || first < 0)
        return stamps;
    for (int i = 0; i < count && first < int(rows_.size()) && holds_results(); ++i) {
        stamps << rows_[size_t(first)][DATECOL];
        if (rows_.size() == 1) {
            rows_[0] = ResultRow{};
            dates_[0] = 0.0;
        } else {
            rows_.erase(rows_.begin() + first);
            dates_.erase(dates_.begin() + first);
        }
        result_count_ = rows_[0][0].isEmpty() && rows_.size() == 1 ? 0 : int(rows_.size());
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (!rows_[r][0].isEmpty())
            rows_[r][0] = QString::number(r + 1);
    }
    return stamps;
}

QStringList ResultsTable::invalidate_rows(int first, int last)
{
    QStringList stamps;
    if (!holds_results())
        return stamps;
    for (int r = std::max(first, 0); r <= last && r < result_count_; ++r) {
        rows_[size_t(r)][VALIDCOL] = QStringLiteral("0");
        stamps << rows_[size_t(r)][DATECOL];
    }
    return stamps;
}

void ResultsTable::set_cell(int row, int column, const QString &text)
{
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= results_column_count)
        return;
    rows_[size_t(row)][size_t(column)] = text;
}

QStringList ResultsTable::delete_row_set(std::vector<int> rows)
{
    QStringList stamps;
    rows = result_rows(std::move(rows), result_count_);
    if (rows.empty())
        return stamps;
    std::vector<ResultRow> kept_rows;
    std::vector<double> kept_dates;
    kept_rows.reserve(rows_.size());
    kept_dates.reserve(rows_.size());
    size_t next = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (next < rows.size() && size_t(rows[next]) == r) {
            stamps << rows_[r][DATECOL];
            ++next;
            continue;
        }
        kept_rows.push_back(std::move(rows_[r]));
        kept_dates.push_back(dates_[r]);
    }
    rows_ = std::move(kept_rows);
    dates_ = std::move(kept_dates);
    if (rows_.empty()) {
        clear_results();
        return stamps;
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (!rows_[r][0].isEmpty())
            rows_[r][0] = QString::number(r + 1);
    }
    result_count_ = int(rows_.size());
    return stamps;
}

QStringList ResultsTable::invalidate_row_set(std::vector<int> rows)
{
    QStringList stamps;
    for (int r : result_rows(std::move(rows), result_count_)) {
        rows_[size_t(r)][VALIDCOL] = QStringLiteral("0");
        stamps << rows_[size_t(r)][DATECOL];
    }
    return stamps;
}
