#pragma once

#include "core/values/offset_average.h"
#include "core/link/param_tables.h"

#include <QString>
#include <cstdint>
#include <optional>

class TorqueScale;

// The editor's arithmetic, apart from its controls.

// One press of an up (`up` true) or down button. Torque codes (1, 8) move to
// the next raw value whose shown text differs; with the range unknown every
// text is empty, so they step one raw count like every other code.
int32_t param_step(const Param_t &entry, int code, bool up, const TorqueScale &scale);

// Target and deviation of a tolerance window from its minimum and maximum
// entries (raw counts); "----" while either is not implemented or the
// maximum lies below the minimum.
struct ToleranceWindow {
    double target = 0;    // in the selected unit, as shown
    double deviation = 0; // fraction
    QString target_text = QStringLiteral("----");
    QString deviation_text = QStringLiteral("----");
    QString combined() const { return target_text + " " + deviation_text; }
};
ToleranceWindow tolerance_window(const Param_t &minimum, const Param_t &maximum, const TorqueScale &scale,
                                 const QString &unit_string);

// A compensation cell shows its raw value minus 32767. A typed cell is taken
// only when it is a number whose raw value lies within the entry's limits.
constexpr int32_t compensation_zero = 32767;
std::optional<int32_t> compensation_raw_from_cell(const QString &cell, const Param_t &entry);
inline QString compensation_cell_text(const Param_t &entry)
{
    return QString::number(int64_t(entry.Value) - compensation_zero);
}


// Waits of a held up or down button before step `step` (1-based) and after:
// 300 ms for steps 1 to 4, then halved while above 2 ms (150, 75, 37, 18,
// 9, 4, 2 ms), then 2 ms.
int auto_repeat_wait_ms(int step);

// Font size at which a text fits a box: from 20 down, the first size whose
// text width (measured by `width_at`) is below box width - 10; 6 at least.
template <typename WidthAt>
int fitting_font_size(int box_width, WidthAt width_at)
{
    constexpr int largest = 20;
    constexpr int smallest = 6;
    for (int size = largest; size > smallest; --size)
        if (width_at(size) < box_width - 10)
            return size;
    return smallest;
}
