/*
 * Cuts the tool controller's byte stream into telegrams, reads result, torque and angle from them,
 * and pairs each telegram with the sensor's result for the same tightening. IvrelFramer::append
 * collects bytes and calls parse_td for type 0 or parse_qdl for the other type. The pairing works
 * in either order: a telegram that comes first is held until attach, and one that comes after the
 * result is written into that result's row. Both ways end in write_ivrel_columns and depend on the
 * two arriving within a time window.
 */
#include "core/peripherals/tool_controller.h"

#include "core/number_conversions.h"
#include "core/results/datetime_stamp.h"
#include "core/results/results_table.h"
#include "core/values/units.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr char SO = 0x0E;
constexpr char SI = 0x0F;

// A fixed-column field: right-aligned number text, blanks around it.
std::optional<double> column_number(const QByteArray &t, int first_position, int width)
{
    // Positions count from 1, with the SO byte as position 1. The result field at 19 with width 4
    // covers bytes 18 to 21 and needs at least 22 bytes.
    if (t.size() < first_position - 1 + width)
        return std::nullopt;
    const QByteArray field = t.mid(first_position - 1, width).trimmed();
    return try_str2float(std::string_view(field.constData(), size_t(field.size())));
}

std::optional<int32_t> column_integer(const QByteArray &t, int first_position, int width)
{
    if (t.size() < first_position - 1 + width)
        return std::nullopt;
    const QByteArray field = t.mid(first_position - 1, width).trimmed();
    if (field.isEmpty())
        return std::nullopt;
    // Decimal only: the controller writes its result code in decimal.
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (!((c >= '0' && c <= '9') || (i == 0 && (c == '-' || c == '+'))))
            return std::nullopt;
    }
    return try_str2int(std::string_view(field.constData(), size_t(field.size())));
}

// Same digit check as column_integer, for a field already cut out. A sign is accepted only in
// front; a sign without digits passes the check and is left to try_str2int.
std::optional<int32_t> decimal_field(const QByteArray &field)
{
    const QByteArray f = field.trimmed();
    if (f.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (!((c >= '0' && c <= '9') || (i == 0 && (c == '-' || c == '+'))))
            return std::nullopt;
    }
    return try_str2int(std::string_view(f.constData(), size_t(f.size())));
}

} // namespace

std::optional<IvrelTelegram> parse_td(const QByteArray &t)
{
    if (t.size() < 2 || t[0] != SO || t[1] != 'A')
        return std::nullopt;
    IvrelTelegram out;
    out.type = 0;
    const auto result = column_integer(t, 19, 4);
    const auto torque = column_number(t, 27, 10);
    const auto angle = column_number(t, 37, 11);
    if (!result || !torque || !angle)
        return std::nullopt;
    out.result = *result;
    out.torque = *torque;
    out.angle = *angle;
    // The eight steps lie 28 columns apart. The last one has its torque at 251 and its angle at
    // 261 to 271, so a telegram shorter than 271 bytes is rejected as a whole.
    for (int i = 0; i < 8; ++i) {
        const auto st = column_number(t, 55 + 28 * i, 10);
        const auto sa = column_number(t, 65 + 28 * i, 11);
        if (!st || !sa)
            return std::nullopt;
        out.step_torque[size_t(i)] = *st;
        out.step_angle[size_t(i)] = *sa;
    }
    return out;
}

std::optional<IvrelTelegram> parse_qdl(const QByteArray &telegram)
{
    QByteArray line = telegram;
    if (line.endsWith("\r\n"))
        line.chop(2);
    // At most 101 fields; the last keeps the rest of the line.
    QList<QByteArray> fields;
    qsizetype from = 0;
    // The loop cuts off at most 100 fields and the append after it adds the rest as one more, so
    // fields is never empty and fields[0] can be read even for an empty line.
    while (fields.size() < 100) {
        const qsizetype at = line.indexOf(';', from);
        if (at < 0)
            break;
        fields.append(line.mid(from, at - from));
        from = at + 1;
    }
    fields.append(line.mid(from));

    IvrelTelegram out;
    out.type = 1;
    if (fields[0] == "RSIO")
        out.result = 0;
    else if (fields[0] == "RSNO")
        out.result = 1;
    else
        return std::nullopt;
    // Field 28 is the highest one read, so at least 29 fields are needed.
    if (fields.size() <= 28)
        return std::nullopt;
    const auto torque = decimal_field(fields[20]);
    const auto angle = decimal_field(fields[28]);
    if (!torque || !angle)
        return std::nullopt;
    // The torque is sent as a whole number of hundredths: 1234 becomes 12.34. Dividing by 100.0
    // keeps the decimals that an integer division would drop.
    out.torque = *torque / 100.0;
    out.angle = *angle;
    out.partno = QString::fromLatin1(fields[2]);
    return out;
}

std::vector<IvrelTelegram> IvrelFramer::append(const QByteArray &chunk)
{
    ivrel_buffer.append(chunk);
    std::vector<IvrelTelegram> out;
    for (;;) {
        if (type == 0) {
            const qsizetype so = ivrel_buffer.indexOf(SO);
            if (so < 0) {
                ivrel_buffer.clear();
                break;
            }
            // Bytes before the SO belong to no telegram. With the SO at the front, a missing SI
            // just means that the rest is still to come, so the buffer is kept.
            ivrel_buffer.remove(0, so);
            const qsizetype si = ivrel_buffer.indexOf(SI, 1);
            if (si < 0)
                break;
            const QByteArray telegram = ivrel_buffer.left(si + 1);
            ivrel_buffer.remove(0, si + 1);
            if (auto t = parse_td(telegram))
                out.push_back(*t);
        } else {
            const qsizetype rs = ivrel_buffer.indexOf("RS");
            if (rs < 0) {
                // Keep a trailing "R": it may begin the next telegram.
                if (!ivrel_buffer.endsWith('R'))
                    ivrel_buffer.clear();
                else
                    ivrel_buffer = QByteArrayLiteral("R");
                break;
            }
            ivrel_buffer.remove(0, rs);
            const qsizetype end = ivrel_buffer.indexOf("\r\n", 2);
            if (end < 0)
                break;
            // The telegram leaves the buffer before it is parsed, so one that parse_qdl rejects is
            // skipped and the loop goes on with the bytes behind it.
            const QByteArray telegram = ivrel_buffer.left(end + 2);
            ivrel_buffer.remove(0, end + 2);
            if (auto t = parse_qdl(telegram))
                out.push_back(*t);
        }
    }
    // Only an unfinished telegram can be left here. The limit keeps a start whose end never comes
    // from growing the buffer without bound.
    if (ivrel_buffer.size() > buffer_limit)
        ivrel_buffer.clear();
    return out;
}

void ToolControllerPairing::clear()
{
    ivrel_result_valid = false;
    has_result_ = false;
    result_stamp_.clear();
}

bool ToolControllerPairing::within_window(int64_t a, int64_t b) const
{
    // ivrel_wait counts tenths of a second: 10 gives 1000 ms, so 999 ms apart still pairs and 1000
    // ms does not. With 0 nothing pairs.
    return std::llabs(a - b) < int64_t(ivrel_wait) * 100;
}

ToolControllerPairing::Taken ToolControllerPairing::take_telegram(const IvrelTelegram &t, ResultsTable &table)
{
    const int64_t now = clock_.now_ms();
    ivrel_result_date = now;
    // The sensor's result came first. has_result_ stays set, so another telegram within the window
    // writes to the same row again.
    if (has_result_ && within_window(now, result_time_)) {
        // The sensor result of this tightening is in: only its own row takes
        // the values, never an older result or the empty first row.
        for (int r = table.row_count() - 1; r >= 0; --r) {
            if (table.cell(r, DATECOL) != result_stamp_ || result_stamp_.isEmpty())
                continue;
            // The columns are filled in a copy of the row, and only 25 to 43, the ones
            // write_ivrel_columns sets, go back to the table.
            ResultRow row = table.row(r);
            write_ivrel_columns(row, t, true);
            for (int c = 25; c <= 43; ++c)
                table.set_cell(r, c, row[size_t(c)]);
            written_row = r;
            return Taken::IntoResultRow;
        }
        return Taken::Dropped;
    }
    // One telegram is held at a time; a newer one replaces it.
    pending = t;
    ivrel_result_valid = true;
    return Taken::Pending;
}

bool ToolControllerPairing::attach(double result_date, ResultRow &row)
{
    const int64_t now = clock_.now_ms();
    // The result is remembered even when no telegram is waiting, so that take_telegram can find
    // its row by the stamp if the telegram comes later.
    has_result_ = true;
    result_stamp_ = get_hex_datetime(result_date);
    result_time_ = now;
    if (!ivrel_result_valid || !within_window(now, ivrel_result_date))
        return false;
    write_ivrel_columns(row, pending, false);
    // A held telegram is used up by one result and cannot be written into the next row as well.
    ivrel_result_valid = false;
    return true;
}

void ToolControllerPairing::result_without_row()
{
    // Without a row there is no stamp to look for, so a telegram that follows is held as pending
    // and not dropped.
    has_result_ = false;
    result_stamp_.clear();
}

void write_ivrel_columns(ResultRow &row, const IvrelTelegram &t, bool immediate)
{
    row[27] = QString::number(t.result);
    // immediate is true when the telegram came after the result. Only then does type 1 use three
    // decimals for both values; attach passes false and gets the common format.
    if (immediate && t.type == 1) {
        row[25] = fixed(10, 3, t.torque);
        row[26] = fixed(10, 3, t.angle);
    } else {
        row[25] = fixed(10, 6, t.torque);
        row[26] = fixed(11, 2, t.angle);
    }
    // Step i takes columns 28 + 2i and 29 + 2i, so the eight steps fill 28 to 43. Adding a step
    // would also mean widening the copy loop in take_telegram.
    for (size_t i = 0; i < 8; ++i) {
        row[28 + 2 * i] = fixed(10, 6, t.step_torque[i]);
        row[29 + 2 * i] = fixed(11, 2, t.step_angle[i]);
    }
}
