/*
 * Computes the tolerance bands, the left-axis step and the automatic axis range of the graph view.
 * The three functions share no state and touch no chart; their results follow from the arguments
 * and, for the bands, from the two mode tables.
 */
#include "core/curves/graph_bands.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Trigger modes 0..11; any other mode draws neither window.
constexpr std::array<bool, 12> positive_drawn{false, true, false, true, true, true, true, false, true, true, false, true};
constexpr std::array<bool, 12> negative_drawn{false, false, true, true, true, true, false, true, true, false, true, true};
} // namespace

ToleranceWindows tolerance_windows(int trigger_mode, double min1, double max1, double value5, double value6,
                                   bool curve_empty)
{
    ToleranceWindows w;
    if (curve_empty || trigger_mode < 0 || trigger_mode >= int(positive_drawn.size()))
        return w;
    if (positive_drawn[size_t(trigger_mode)]) {
        ToleranceWindow p{min1, max1, std::nullopt};
        // Equal or reversed limits still give a band, but no target line.
        if (max1 > min1)
            p.target = (min1 + max1) / 2;
        w.positive = p;
    }
    if (negative_drawn[size_t(trigger_mode)]) {
        // The signs turn the order round: value5 10 and value6 20 give a band from -20 to -10 with
        // its target at -15.
        const double min2 = -value5, max2 = -value6;
        ToleranceWindow n{max2, min2, std::nullopt};
        if (max2 < min2)
            n.target = (max2 + min2) / 2;
        w.negative = n;
    }
    return w;
}

double left_axis_step(double axis_min, double axis_max, double unit_factor, int global_digits)
{
    if (!(unit_factor > 0))
        return 0;
    // The step is rounded in the displayed unit and then converted back: 0 to 47 with factor 1 and
    // no decimals gives 4.7, rounded to 5.
    double r = (axis_max - axis_min) * unit_factor / 10;
    if (global_digits < 200) {
        const double scale = std::pow(10.0, global_digits);
        r = std::round(scale * r) / scale;
    }
    return r / unit_factor;
}

AxisRange automatic_axis_range(bool any, double smallest, double largest)
{
    if (!any)
        return {};
    const double mina = std::min(0.0, smallest), maxa = std::max(0.0, largest);
    // Extremes 2 and 10 widen to 0 and 10, so the range becomes -1 to 11.
    const double margin = 0.1 * (maxa - mina);
    return {mina - margin, maxa + margin};
}
