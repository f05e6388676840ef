/*
 * Does the number work behind the parameter editor: stepping raw values, deriving a tolerance
 * window, checking typed compensation cells and timing held buttons. The functions keep no state
 * and write nothing back, so the caller stores the results.
 */
#include "parameters/param_editor.h"

#include "core/number_conversions.h"
#include "core/values/units.h"
#include "parameters/param_types.h"

#include <cmath>

int32_t param_step(const Param_t &entry, int code, bool up, const TorqueScale &scale)
{
    int32_t v = entry.Value;
    auto can_move = [&] { return up ? v < entry.max : v > entry.min; };
    auto move = [&] { v += up ? 1 : -1; };
    const bool torque = code == param_code::torque || code == param_code::torque_or_off;
    if (torque && scale.range_known()) {
        // Several raw counts can share one shown text, so the loop goes on until the text changes
        // or the limit is reached; in the latter case the limit is returned.
        const QString shown = scale.get_torque_string(v);
        while (can_move()) {
            move();
            if (scale.get_torque_string(v) != shown)
                break;
        }
        return v;
    }
    if (can_move())
        move();
    return v;
}

ToleranceWindow tolerance_window(const Param_t &minimum, const Param_t &maximum, const TorqueScale &scale,
                                 const QString &unit_string)
{
    ToleranceWindow w;
    if (!minimum.implemented || !maximum.implemented || maximum.Value < minimum.Value)
        return w;
    // Summed in 64 bits so two large limits cannot overflow. Limits 1000 and 1200 give target 1100
    // and deviation 909, that is 0.0909 or 9.09 %. A zero target gets deviation 0 instead of a
    // division by zero.
    const int64_t target = (int64_t(maximum.Value) + minimum.Value) / 2;
    const int64_t deviation =
        target == 0 ? 0 : int64_t(std::nearbyint(double(maximum.Value - target) / double(target) * 10000.0));
    const QString s = scale.get_torque_string(int(target));
    w.target = str2float(s);
    w.target_text = s + " " + unit_string;
    w.deviation = double(deviation) / 10000.0;
    w.deviation_text = QString::fromUtf8("\u00B1") + fixed(5, 2, double(deviation) / 100.0) + "%";
    return w;
}

std::optional<int32_t> compensation_raw_from_cell(const QString &cell, const Param_t &entry)
{
    const std::optional<int32_t> shown = try_str2int(cell.trimmed().toStdString());
    if (!shown)
        return std::nullopt;
    // The sum is 64-bit, so a huge typed number fails the limit check instead of wrapping round. A
    // cell of 5 means raw 32772.
    const int64_t raw = int64_t(*shown) + compensation_zero;
    if (raw < entry.min || raw > entry.max)
        return std::nullopt;
    return int32_t(raw);
}

int auto_repeat_wait_ms(int step)
{
    int wait = 300;
    // The integer halving stops at 2 ms, reached at step 11, so a large step costs no further
    // passes.
    for (int s = 5; s <= step && wait > 2; ++s)
        wait /= 2;
    return std::max(wait, 2);
}
