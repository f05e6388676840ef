#pragma once

#include <optional>

// Which tolerance windows the graph view shades, from the sensor's trigger
// mode (parameter 2) and the window limits already converted to N·m or N.
struct ToleranceWindow {
    double low, high;             // band from low to high
    std::optional<double> target; // purple target line
};

struct ToleranceWindows {
    std::optional<ToleranceWindow> positive;
    std::optional<ToleranceWindow> negative;
};

// min1/max1: parameters 3 and 4; value5/value6: parameters 5 and 6 (the
// negative window runs from -value5 to -value6). curve_empty: Series2 holds
// no point, then nothing is drawn in either view.
ToleranceWindows tolerance_windows(int trigger_mode, double min1, double max1, double value5, double value6,
                                   bool curve_empty);

// The left-axis step: about ten divisions whose step is a round number in the
// displayed unit. global_digits >= 200 means the decimals are unknown.
double left_axis_step(double axis_min, double axis_max, double unit_factor, int global_digits);

// Automatic range of an axis from the extremes of its visible series:
// zero always included, 10 % margin on both sides. Nothing visible: 0..0.
struct AxisRange {
    double min = 0, max = 0;
};
AxisRange automatic_axis_range(bool any, double smallest, double largest);
