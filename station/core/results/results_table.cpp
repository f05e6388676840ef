#include "core/results/results_table.h"

#include <algorithm>

namespace {
// A cell's length in bytes, seven bits a byte, lowest first.
void put_length(QByteArray &out, qsizetype length)
{
    auto n = quint64(length);
    while (n >= 0x80) {
        out += char(0x80 | (n & 0x7F));
        n >>= 7;
    }
    out += char(n);
}

qsizetype take_length(const char *&at)
{
    quint64 n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*at++);
        n |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return qsizetype(n);
    }
}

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

QByteArray ResultsTable::pack(const ResultRow &row)
{
    std::array<QByteArray, results_column_count> texts;
    qsizetype size = 0;
    for (size_t c = 0; c < row.size(); ++c) {
        texts[c] = row[c].toUtf8();
        size += texts[c].size() + 5;
    }
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &text : texts) {
        put_length(out, text.size());
        out += text;
    }
    out.squeeze(); // kept for the rest of the shift: no spare room
    return out;
}

ResultRow ResultsTable::unpack(const QByteArray &packed)
{
    ResultRow row;
    const char *at = packed.constData();
    for (QString &cell : row) {
        const qsizetype length = take_length(at);
        if (length > 0)
            cell = QString::fromUtf8(at, length);
        at += length;
    }
    return row;
}

QString ResultsTable::cell(int row, int column) const
{
    if (column < 0 || column >= results_column_count)
        return {};
    const char *at = rows_.at(size_t(row)).constData();
    for (int c = 0; c < column; ++c)
        at += take_length(at);
    const qsizetype length = take_length(at);
    return length > 0 ? QString::fromUtf8(at, length) : QString();
}

void ResultsTable::renumber()
{
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (cell(int(r), 0).isEmpty())
            continue;
        const QString number = QString::number(r + 1);
        if (cell(int(r), 0) != number)
            set_cell(int(r), 0, number);
    }
}

void ResultsTable::clear_results()
{
    rows_.assign(1, pack(ResultRow{}));
    dates_.assign(1, 0.0);
    result_count_ = 0;
}

bool ResultsTable::append(const ResultRow &row, double date_time)
{
    if (result_count_ >= max_rows)
        return false;
    ResultRow numbered = row;
    numbered[0] = QString::number(result_count_ + 1);
    if (result_count_ == 0) {
        rows_[0] = pack(numbered);
        dates_[0] = date_time;
    } else {
        rows_.push_back(pack(numbered));
        dates_.push_back(date_time);
    }
    ++result_count_;
    return true;
}

QStringList ResultsTable::delete_rows(int first, int count)
{
    QStringList stamps;
    if (!holds_results() || first < 0)
        return stamps;
    for (int i = 0; i < count && first < int(rows_.size()) && holds_results(); ++i) {
        stamps << cell(first, DATECOL);
        if (rows_.size() == 1) {
            rows_[0] = pack(ResultRow{});
            dates_[0] = 0.0;
        } else {
            rows_.erase(rows_.begin() + first);
            dates_.erase(dates_.begin() + first);
        }
        result_count_ = cell(0, 0).isEmpty() && rows_.size() == 1 ? 0 : int(rows_.size());
    }
    renumber();
    return stamps;
}

QStringList ResultsTable::invalidate_rows(int first, int last)
{
    QStringList stamps;
    if (!holds_results())
        return stamps;
    for (int r = std::max(first, 0); r <= last && r < result_count_; ++r) {
        set_cell(r, VALIDCOL, QStringLiteral("0"));
        stamps << cell(r, DATECOL);
    }
    return stamps;
}

void ResultsTable::set_cell(int row, int column, const QString &text)
{
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= results_column_count)
        return;
    ResultRow cells = unpack(rows_[size_t(row)]);
    cells[size_t(column)] = text;
    rows_[size_t(row)] = pack(cells);
}

QStringList ResultsTable::delete_row_set(std::vector<int> rows)
{
    QStringList stamps;
    rows = result_rows(std::move(rows), result_count_);
    if (rows.empty())
        return stamps;
    std::vector<QByteArray> kept_rows;
    std::vector<double> kept_dates;
    kept_rows.reserve(rows_.size());
    kept_dates.reserve(rows_.size());
    size_t next = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (next < rows.size() && size_t(rows[next]) == r) {
            stamps << cell(int(r), DATECOL);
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
    renumber();
    result_count_ = int(rows_.size());
    return stamps;
}

QStringList ResultsTable::invalidate_row_set(std::vector<int> rows)
{
    QStringList stamps;
    for (int r : result_rows(std::move(rows), result_count_)) {
        set_cell(r, VALIDCOL, QStringLiteral("0"));
        stamps << cell(r, DATECOL);
    }
    return stamps;
}
