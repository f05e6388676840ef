/*
 * Matches a tool telegram with a sensor result by arrival time, whichever comes first. `attach`
 * notes each result's stamp and time and fills the row from a waiting telegram; `take_telegram`
 * looks for the row of a result already noted, or else keeps the telegram in `pending`. A newer
 * telegram replaces one still waiting.
 */
#include "core/results/tool_controller_pairing.h"

#include "core/number_conversions.h"
#include "core/results/datetime_stamp.h"
#include "core/results/results_table.h"

#include <cstdlib>

void ToolControllerPairing::clear()
{
    ivrel_result_valid = false;
    has_result_ = false;
    result_stamp_.clear();
}

bool ToolControllerPairing::within_window(int64_t a, int64_t b) const
{
    // With ivrel_wait 10, a gap of 999 ms pairs and one of 1000 ms does not.
    return std::llabs(a - b) < int64_t(ivrel_wait) * 100;
}

ToolControllerPairing::Taken ToolControllerPairing::take_telegram(const IvrelTelegram &t, ResultsTable &table)
{
    const int64_t now = clock_->now_ms();
    ivrel_result_date = now;
    if (has_result_ && within_window(now, result_time_)) {
        // The sensor result of this tightening is in: only its own row takes
        // the values, never an older result or the empty first row.
        for (int r = table.row_count() - 1; r >= 0; --r) {
            if (table.cell(r, DATECOL) != result_stamp_ || result_stamp_.isEmpty())
                continue;
            ResultRow row = table.row(r);
            write_ivrel_columns(row, t, true);
            // Only the columns the telegram fills are written back.
            for (int c = 25; c <= 43; ++c)
                table.set_cell(r, c, row[size_t(c)]);
            written_row = r;
            return Taken::IntoResultRow;
        }
        // Not kept as pending, or the next tightening would get these values.
        return Taken::Dropped;
    }
    pending = t;
    ivrel_result_valid = true;
    return Taken::Pending;
}

bool ToolControllerPairing::attach(double result_date, ResultRow &row)
{
    const int64_t now = clock_->now_ms();
    has_result_ = true;
    result_stamp_ = get_hex_datetime(result_date);
    result_time_ = now;
    if (!ivrel_result_valid || !within_window(now, ivrel_result_date))
        return false;
    write_ivrel_columns(row, pending, false);
    // A telegram is used up by one result.
    ivrel_result_valid = false;
    return true;
}

void ToolControllerPairing::result_without_row()
{
    has_result_ = false;
    result_stamp_.clear();
}

void write_ivrel_columns(ResultRow &row, const IvrelTelegram &t, bool immediate)
{
    row[27] = QString::number(t.result);
    if (immediate && t.type == 1) {
        row[25] = fixed(10, 3, t.torque);
        row[26] = fixed(10, 3, t.angle);
    } else {
        row[25] = fixed(10, 6, t.torque);
        row[26] = fixed(11, 2, t.angle);
    }
    // Torque and angle alternate: step 0 goes to columns 28 and 29, step 7 to 42 and 43.
    for (size_t i = 0; i < 8; ++i) {
        row[28 + 2 * i] = fixed(10, 6, t.step_torque[i]);
        row[29 + 2 * i] = fixed(11, 2, t.step_angle[i]);
    }
}
