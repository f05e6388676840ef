/*
 * Stores grid rows as byte strings and turns them back into texts on demand. New rows collect in
 * `open_`; when a row arrives and `open_` is full, `put_rows` compresses its rows into one entry
 * of `sealed_`. Reads go through `packed_row`, which uncompresses a sealed block into a two-entry
 * cache. Edits of single cells rebuild just the blocks they touch, while deletes pull out the tail
 * with `take_rows_from`, shorten and renumber it and put it back. `dates_` runs parallel to the
 * rows, so whatever removes or adds a row has to do the same there.
 */
#include "core/results/results_table.h"

#include <QtEndian>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {
// zlib's fastest level: a block's rows repeat each other's texts, which
// even this level finds, and a block is compressed again whenever one of
// its rows changes (row numbers after a delete, an invalidation).
constexpr int compression_level = 1;
// A block is some 10 KB: a 16 KB window holds it, and zlib's state for a
// small window takes a tenth of the time to set up (which, not the
// compressing, is most of the time for so small an input).
constexpr int window_bits = 14;
// Below zlib's default of 8, so there are smaller tables to set up for each block.
constexpr int memory_level = 6;

// `plain` compressed in qCompress's form (its size, 4 bytes big-endian,
// then the zlib stream), which qUncompress reads.
QByteArray compress_block(const QByteArray &plain)
{
    // The zeroed struct leaves zlib's allocator hooks null, which makes it use its own defaults.
    z_stream stream{};
    if (deflateInit2(&stream, compression_level, Z_DEFLATED, window_bits, memory_level, Z_DEFAULT_STRATEGY) != Z_OK)
        return qCompress(plain, compression_level);
    // deflateBound gives the worst case for this stream, so one deflate call with Z_FINISH has
    // room to finish.
    const auto bound = qsizetype(deflateBound(&stream, uLong(plain.size())));
    QByteArray out(4 + bound, Qt::Uninitialized);
    qToBigEndian(quint32(plain.size()), out.data());
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
    stream.avail_out = uInt(bound);
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    // The fallback writes the same form, so readers need not know which way a block was made.
    if (!done)
        return qCompress(plain, compression_level);
    out.truncate(4 + written);
    return out;
}

// A cell's length in bytes, seven bits a byte, lowest first.
void put_length(QByteArray &out, qsizetype length)
{
    // 300 becomes 0xAC 0x02: the low seven bits (0x2C) with the top bit set for "more follows",
    // then 300 >> 7 = 2. Lengths below 128, the empty cell's 0 included, take one byte.
    auto n = quint64(length);
    while (n >= 0x80) {
        out += char(0x80 | (n & 0x7F));
        n >>= 7;
    }
    out += char(n);
}

// Moves `at` past the length bytes to the cell's text. There is no end pointer: the bytes must
// come from put_length.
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

// Where cell `column` of a packed row starts (its length first).
const char *skip_cells(const char *at, int column)
{
    // take_length itself moves `at` past the length, then its result moves it past the text; this
    // relies on the right side of += being evaluated first, as C++17 guarantees.
    for (int c = 0; c < column; ++c)
        at += take_length(at);
    return at;
}

// Sorted, without duplicates, and only rows that hold a result.
std::vector<int> result_rows(std::vector<int> rows, int result_count)
{
    // The order matters to the callers: edit_rows and delete_row_set walk the rows once, block by
    // block. std::unique too finds only neighbouring duplicates.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= result_count; }),
               rows.end());
    return rows;
}
} // namespace

// Cells follow each other in column order with no separator or row header, so an empty row is
// simply one zero byte per column.
QByteArray ResultsTable::pack(const ResultRow &row)
{
    std::array<QByteArray, results_column_count> texts;
    qsizetype size = 0;
    for (size_t c = 0; c < row.size(); ++c) {
        texts[c] = row[c].toUtf8();
        // Five bytes hold a length of up to 35 bits, more than enough for a cell, so `out` does
        // not grow while it is filled.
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

ResultRow ResultsTable::unpack(const char *packed)
{
    ResultRow row;
    const char *at = packed;
    for (QString &cell : row) {
        const qsizetype length = take_length(at);
        // Empty cells stay default-constructed, without a conversion.
        if (length > 0)
            cell = QString::fromUtf8(at, length);
        at += length;
    }
    return row;
}

QString ResultsTable::cell_of(const char *packed, int column)
{
    const char *at = skip_cells(packed, column);
    const qsizetype length = take_length(at);
    return length > 0 ? QString::fromUtf8(at, length) : QString();
}

// Builds a new row from the bytes before the cell, the new cell and the bytes after it. `column`
// must be in range; the callers see to that. The result is complete before it is returned, so a
// caller may assign it to the row it passed in.
QByteArray ResultsTable::with_cell(const QByteArray &packed, int column, const QString &text)
{
    const char *start = packed.constData();
    const char *cell = skip_cells(start, column);
    const char *after = skip_cells(cell, 1);
    const char *end = skip_cells(after, results_column_count - column - 1);
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve((cell - start) + 5 + utf8.size() + (end - after));
    out.append(start, cell - start);
    put_length(out, utf8.size());
    out += utf8;
    out.append(after, end - after);
    out.squeeze();
    return out;
}

const char *ResultsTable::packed_row(int row) const
{
    if (row < 0 || row >= row_count())
        throw std::out_of_range("ResultsTable: no such row");
    const auto block = size_t(row / block_rows);
    // With two sealed blocks, row 130 is open_[130 - 128] = open_[2].
    if (block >= sealed_.size())
        return open_[size_t(row) - sealed_.size() * block_rows].constData();
    // If the block read last does not match, the other entry becomes the current one. It either
    // holds the block already or is refilled, so the entry replaced is the one used less recently.
    if (read_[read_last_].block != block) {
        read_last_ = 1 - read_last_;
        ReadBlock &read = read_[read_last_];
        if (read.block != block) {
            // Marked empty until the refill is done, so that an exception on the way leaves no
            // entry claiming a block it does not hold.
            read.block = size_t(-1);
            read.bytes = qUncompress(sealed_[block]);
            const char *at = read.bytes.constData();
            // Rows differ in length, so their starts are found once here and later reads of the
            // block go straight to the row.
            for (qsizetype &start : read.starts) {
                start = at - read.bytes.constData();
                at = skip_cells(at, results_column_count);
            }
            read.block = block;
        }
    }
    const ReadBlock &read = read_[read_last_];
    return read.bytes.constData() + read.starts[size_t(row % block_rows)];
}

// Needed whenever a sealed block is rewritten or removed: entries are known by block number alone,
// and a number may later stand for other contents. The bytes stay allocated until the next refill.
void ResultsTable::forget_read_blocks() const
{
    for (ReadBlock &read : read_)
        read.block = size_t(-1);
}

ResultsTable::PackedRows ResultsTable::unseal(size_t block) const
{
    PackedRows rows;
    rows.reserve(block_rows);
    for (int r = 0; r < block_rows; ++r) {
        // The bytes are copied out, because the pointer leads into the cache, which the next read
        // may refill.
        const char *packed = packed_row(int(block) * block_rows + r);
        rows.emplace_back(packed, skip_cells(packed, results_column_count) - packed);
    }
    return rows;
}

// The rows are joined without a separator; packed_row finds them again by counting cells, so each
// must have exactly results_column_count of them.
QByteArray ResultsTable::seal(const PackedRows &rows)
{
    qsizetype size = 0;
    for (const QByteArray &row : rows)
        size += row.size();
    QByteArray plain;
    plain.reserve(size);
    for (const QByteArray &row : rows)
        plain += row;
    QByteArray sealed = compress_block(plain);
    sealed.squeeze(); // room was made for the worst case
    return sealed;
}

int ResultsTable::take_rows_from(int row, PackedRows &rows)
{
    // With three sealed blocks, row 70 gives block 1: blocks 1 and 2 and the open rows are taken
    // and 64 is returned. A row past the sealed blocks takes the open rows only. `dates_` is left
    // to the caller.
    const size_t first_block = std::min(size_t(std::max(row, 0) / block_rows), sealed_.size());
    rows.clear();
    rows.reserve((sealed_.size() - first_block) * block_rows + open_.size());
    for (size_t b = first_block; b < sealed_.size(); ++b) {
        PackedRows block = unseal(b);
        std::move(block.begin(), block.end(), std::back_inserter(rows));
    }
    std::move(open_.begin(), open_.end(), std::back_inserter(rows));
    // Only after the loop, since unseal still reads from `sealed_`.
    sealed_.resize(first_block);
    open_.clear();
    forget_read_blocks();
    return int(first_block) * block_rows;
}

void ResultsTable::put_rows(PackedRows &&rows)
{
    for (QByteArray &row : rows) {
        // Sealing waits for the row after the 64th, so a last block that is exactly full stays
        // plain and `open_` is not left empty.
        if (open_.size() == size_t(block_rows)) {
            sealed_.push_back(seal(open_));
            open_.clear();
        }
        open_.push_back(std::move(row));
    }
}

template <typename Edit> void ResultsTable::edit_rows(const std::vector<int> &rows, Edit edit)
{
    size_t i = 0;
    while (i < rows.size()) {
        const auto block = size_t(rows[i] / block_rows);
        // `rows` is sorted, so once one row lies in the open block all the following ones do too.
        if (block >= sealed_.size()) {
            for (; i < rows.size(); ++i)
                edit(rows[i], open_[size_t(rows[i]) - sealed_.size() * block_rows]);
            return;
        }
        PackedRows plain = unseal(block);
        for (; i < rows.size() && size_t(rows[i] / block_rows) == block; ++i)
            edit(rows[i], plain[size_t(rows[i] % block_rows)]);
        sealed_[block] = seal(plain);
        // The cache may still hold the block as it was before the edit.
        forget_read_blocks();
    }
}

QString ResultsTable::cell(int row, int column) const
{
    if (column < 0 || column >= results_column_count)
        return {};
    return cell_of(packed_row(row), column);
}

// Runs between take_rows_from and put_rows, when the table itself holds only the rows before
// `first`; these can still be read and edited in place.
void ResultsTable::renumber(PackedRows &tail, int first)
{
    if (numbers_edited_) {
        std::vector<int> off;
        for (int r = 0; r < first; ++r) {
            const QString number = cell(r, 0);
            if (!number.isEmpty() && number != QString::number(r + 1))
                off.push_back(r);
        }
        // The wrong rows were collected first so that each block is rebuilt once and not once per
        // row.
        edit_rows(off, [](int r, QByteArray &packed) { packed = with_cell(packed, 0, QString::number(r + 1)); });
        numbers_edited_ = false;
    }
    for (size_t i = 0; i < tail.size(); ++i) {
        const QString current = cell_of(tail[i].constData(), 0);
        // A row without a number stays without one, such as the empty row of a cleared grid.
        if (current.isEmpty())
            continue;
        const QString number = QString::number(first + qsizetype(i) + 1);
        // Rows already numbered right keep their bytes and cost no rebuild.
        if (current != number)
            tail[i] = with_cell(tail[i], 0, number);
    }
}

void ResultsTable::clear_results()
{
    sealed_.clear();
    sealed_.shrink_to_fit();
    // The one empty row the grid keeps, with its date; row_count() is 1 while result_count_ is 0.
    open_.assign(1, pack(ResultRow{}));
    dates_.assign(1, 0.0);
    result_count_ = 0;
    numbers_edited_ = false;
    read_ = {};
}

bool ResultsTable::append(const ResultRow &row, double date_time)
{
    if (result_count_ >= max_rows)
        return false;
    ResultRow numbered = row;
    numbered[0] = QString::number(result_count_ + 1);
    // The first result replaces the empty row instead of following it, so both counts are 1
    // afterwards.
    if (result_count_ == 0) {
        open_[0] = pack(numbered);
        dates_[0] = date_time;
    } else {
        PackedRows last;
        last.push_back(pack(numbered));
        put_rows(std::move(last));
        dates_.push_back(date_time);
    }
    ++result_count_;
    return true;
}

// With 200 rows, delete_rows(70, 2) takes the rows from 64 on and removes tail[6] twice, as the
// next row moves up into the gap. It stops early when the rows run out.
QStringList ResultsTable::delete_rows(int first, int count)
{
    QStringList stamps;
    if (!holds_results() || first < 0)
        return stamps;
    PackedRows tail;
    const int base = take_rows_from(first, tail);
    int total = base + int(tail.size());
    for (int i = 0; i < count && first < total && holds_results(); ++i) {
        stamps << cell_of(tail[size_t(first - base)].constData(), DATECOL);
        // The last row is blanked, not erased, to keep the one empty row; result_count_ then drops
        // to 0, which ends the loop.
        if (total == 1) {
            tail[0] = pack(ResultRow{});
            dates_[0] = 0.0;
        } else {
            tail.erase(tail.begin() + (first - base));
            dates_.erase(dates_.begin() + first);
            --total;
        }
        // One row left is row 0, which the block taken starts with.
        result_count_ = total == 1 && cell_of(tail[0].constData(), 0).isEmpty() ? 0 : total;
    }
    renumber(tail, base);
    put_rows(std::move(tail));
    return stamps;
}

// `rows` must be sorted and in range, as edit_rows asks; the stamps come back in row order.
QStringList ResultsTable::invalidate_sorted(const std::vector<int> &rows)
{
    QStringList stamps;
    edit_rows(rows, [&stamps](int, QByteArray &packed) {
        packed = with_cell(packed, VALIDCOL, QStringLiteral("0"));
        stamps << cell_of(packed.constData(), DATECOL);
    });
    return stamps;
}

QStringList ResultsTable::invalidate_rows(int first, int last)
{
    if (!holds_results())
        return {};
    std::vector<int> rows;
    for (int r = std::max(first, 0); r <= last && r < result_count_; ++r)
        rows.push_back(r);
    return invalidate_sorted(rows);
}

void ResultsTable::set_cell(int row, int column, const QString &text)
{
    if (row < 0 || row >= row_count() || column < 0 || column >= results_column_count)
        return;
    // An empty number needs no flag, because renumber leaves such rows alone.
    if (column == 0 && !text.isEmpty() && text != QString::number(row + 1))
        numbers_edited_ = true;
    edit_rows({row}, [&](int, QByteArray &packed) { packed = with_cell(packed, column, text); });
}

QStringList ResultsTable::delete_row_set(std::vector<int> rows)
{
    QStringList stamps;
    rows = result_rows(std::move(rows), result_count_);
    if (rows.empty())
        return stamps;
    PackedRows tail;
    // rows.front() is the lowest row to go, so the blocks before it stay compressed and untouched.
    const int base = take_rows_from(rows.front(), tail);
    PackedRows kept;
    kept.reserve(tail.size());
    std::vector<double> kept_dates(dates_.begin(), dates_.begin() + base);
    kept_dates.reserve(dates_.size());
    size_t next = 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        const int r = base + int(i);
        // Both sequences ascend, so one index into `rows` is enough to tell the rows to drop from
        // those to keep.
        if (next < rows.size() && rows[next] == r) {
            stamps << cell_of(tail[i].constData(), DATECOL);
            ++next;
            continue;
        }
        kept.push_back(std::move(tail[i]));
        kept_dates.push_back(dates_[size_t(r)]);
    }
    dates_ = std::move(kept_dates);
    // Every row went. `open_` was emptied by take_rows_from, so the empty row has to be made anew.
    if (dates_.empty()) {
        clear_results();
        return stamps;
    }
    renumber(kept, base);
    put_rows(std::move(kept));
    // Only right after put_rows; before it row_count() lacks the rows taken out.
    result_count_ = row_count();
    return stamps;
}

QStringList ResultsTable::invalidate_row_set(std::vector<int> rows)
{
    return invalidate_sorted(result_rows(std::move(rows), result_count_));
}
