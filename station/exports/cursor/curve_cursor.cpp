#include "exports/cursor/curve_cursor.h"

#include "core/curves/chart_series.h"
#include "core/values/units.h"

#include <algorithm>

namespace {

double x_at(const CurveChart &chart, int n, int i, double fallback = 0)
{
    const ChartSeries &s = chart.series(n);
    return i >= 0 && size_t(i) < s.count() ? s.x(size_t(i)) : fallback;
}

// The value of series n at time `time`, or 0 when the series has no point
// then. Speed and power are added only for samples that carry speed, each
// with its torque sample's time, so the torque sample at `index` has its
// speed at `index` or earlier, never later.
double y_at_time(const CurveChart &chart, int n, int index, double time)
{
    const ChartSeries &s = chart.series(n);
    if (s.empty() || index < 0)
        return 0;
    for (size_t i = std::min(size_t(index), s.count() - 1) + 1; i-- > 0;) {
        if (s.x(i) == time)
            return s.y(i);
        if (s.x(i) < time)
            break;
    }
    return 0;
}

// The last point of series n whose X is at most `x`, searched from the end; 0 when none.
int last_point_not_after(const ChartSeries &s, double x)
{
    for (size_t i = s.count(); i-- > 0;)
        if (s.x(i) <= x)
            return int(i);
    return 0;
}

// Shortest general form with up to 15 significant digits, "." as point.
QString general(double v) { return QString::number(v, 'g', 15); }

} // namespace

bool CurveCursor::open(const CurveChart &chart, const CursorView &view)
{
    if (chart.series(2).empty() && chart.series(4).empty())
        return false;
    stored = chart.series(2).empty();
    index = 0;
    return get_values(chart, view);
}

bool CurveCursor::get_values(const CurveChart &chart, const CursorView &view)
{
    xtime = view.series2_visible || (stored && view.series4_visible);
    const ChartSeries &over_time = chart.series(torque_time_series());
    if (index < 0 || size_t(index) >= over_time.count())
        return false;
    x_time = over_time.x(size_t(index));
    x_angle = x_at(chart, torque_angle_series(), index);
    x = xtime ? x_time : x_angle;
    y = over_time.y(size_t(index));
    speed = y_at_time(chart, speed_series(), index, x_time);
    power = y_at_time(chart, power_series(), index, x_time);
    return true;
}

bool CurveCursor::step_back()
{
    if (index <= 0)
        return false;
    --index;
    return true;
}

bool CurveCursor::step_forward(const CurveChart &chart)
{
    if (index + 1 >= int(chart.series(torque_time_series()).count()))
        return false;
    ++index;
    return true;
}

CurveCursor::Switch CurveCursor::switch_curve(const CurveChart &chart, const CursorView &view, bool want_stored)
{
    const bool live_empty = chart.series(2).empty();
    const bool stored_empty = chart.series(4).empty();
    if (live_empty && stored_empty)
        return Switch::close;
    if ((want_stored && stored_empty) || (!want_stored && live_empty))
        return Switch::forced_back; // the curve did not change, nor does the point
    const int old_index = index;
    index = 0;
    if (want_stored != stored) {
        // X of the old point on the curve left behind, on the axis shown.
        const int from_time = stored ? 4 : 2, from_angle = stored ? 3 : 1;
        const bool from_shows_time = stored ? view.series4_visible : view.series2_visible;
        const int to_time = want_stored ? 4 : 2, to_angle = want_stored ? 3 : 1;
        const bool from_has_points = !chart.series(from_time).empty();
        if (from_has_points) {
            const double old_x = x_at(chart, from_shows_time ? from_time : from_angle, old_index);
            index = last_point_not_after(chart.series(from_shows_time ? to_time : to_angle), old_x);
        }
    } else {
        index = old_index;
    }
    stored = want_stored;
    if (!get_values(chart, view)) {
        index = 0;
        get_values(chart, view);
    }
    return Switch::moved;
}

CursorTexts cursor_texts(const CurveCursor &c, const QString &torque_text, const QString &unit_string)
{
    CursorTexts t;
    t.y = torque_text + " " + unit_string;
    t.time = general(c.x_time) + " s";
    t.angle = general(c.x_angle) + QString::fromUtf8(" °");
    t.power = fixed(5, 2, c.power) + " W";
    t.speed = fixed(5, 2, c.speed) + " rpm";
    return t;
}
