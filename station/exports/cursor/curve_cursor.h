#pragma once

#include <QString>

class CurveChart;

// Which curve the cursor reads and where the chart stands: the cursor reads
// the curve model (base units, arrival order), never the plot's copy.
struct CursorView {
    bool series2_visible = false; // the live torque-over-time series is shown
    bool series4_visible = false; // the stored torque-over-time series is shown
};

// One point of the drawn torque curve, live (Series1/2/5/9) or stored
// (Series3/4/6/10), read by index; every index is checked against the series
// it reads.
class CurveCursor {
public:
    int index = 0;
    bool stored = false; // the loaded reference curve, else the live curve
    bool xtime = false;  // the chart shows time on its X axis
    double x_time = 0, x_angle = 0;
    double x = 0; // on the current axis: x_time or x_angle
    double y = 0; // torque or force, sensor unit
    double speed = 0, power = 0;

    // Picks the live curve when it has points, else the stored one, at its
    // first point. False when neither curve has points.
    bool open(const CurveChart &chart, const CursorView &view);
    // Reads the point at `index` into the fields. False when the selected
    // curve holds no such point (the curve was cleared under the cursor).
    bool get_values(const CurveChart &chart, const CursorView &view);
    // Step back and forward within the selected torque-over-time series;
    // false at either end.
    bool step_back();
    bool step_forward(const CurveChart &chart);

    enum class Switch {
        moved,       // the chosen curve is selected; the point is read
        forced_back, // the chosen curve is empty: the other one stays, point kept
        close,       // neither curve has points
    };
    // The operator chose the stored (true) or live (false) curve: lands on
    // the nearest earlier X of the other curve.
    Switch switch_curve(const CurveChart &chart, const CursorView &view, bool want_stored);

    // Series numbers of the selected curve.
    int torque_time_series() const { return stored ? 4 : 2; }
    int torque_angle_series() const { return stored ? 3 : 1; }
    int speed_series() const { return stored ? 6 : 5; }
    int power_series() const { return stored ? 10 : 9; }
};

// The label texts of the cursor window; `torque_text` is the torque text of
// `y` in the selected unit (live or loaded-curve form), without the unit.
struct CursorTexts {
    QString y, time, angle, speed, power;
};
CursorTexts cursor_texts(const CurveCursor &c, const QString &torque_text, const QString &unit_string);
