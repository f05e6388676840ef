/*
 * Finds the start of the final rise to a curve's peak and lets the user shift that point by hand.
 * SnugEditor keeps the two sample indexes and mirrors them in the marker series over angle and
 * time. Editing has an order: evaluate with markers shown enables it, start_editing then unlocks
 * the steps, and both step and click moves end in move_to. A reset locks everything again.
 */
#include "core/curves/snug_torque.h"

std::optional<SnugResult> evaluate_snug(const ChartSeries &torque_over_time)
{
    const ChartSeries &c = torque_over_time;
    const size_t n = c.count();
    if (n == 0)
        return std::nullopt;
    size_t p = 0;
    // Strictly greater, so a plateau at the maximum counts from its first sample.
    for (size_t i = 1; i < n; ++i)
        if (c.y(i) > c.y(p))
            p = i;
    // Torques 0, 5, 3, 4, 9, 9 at increasing times give peak index 4; the walk passes 4 and stops
    // at 3, because 5 to 3 falls, so the snug index is 2 and the snug torque 3.
    size_t s = p;
    while (s > 0) {
        const double dtorque = c.y(s) - c.y(s - 1);
        const double dtime = c.x(s) - c.x(s - 1);
        // Equal times only occur in hand-edited files; a rise between them
        // counts as part of the rise rather than dividing by zero.
        const bool rising = dtime == 0 ? dtorque > 0 : dtorque / dtime > 0;
        if (!rising)
            break;
        --s;
    }
    return SnugResult{int(s), int(p), c.y(s)};
}

std::optional<SnugResult> SnugEditor::evaluate(bool markers_shown)
{
    const ChartSeries &over_time = chart_.series(actual_numbers.torque_time);
    const ChartSeries &over_angle = chart_.series(actual_numbers.torque_angle);
    const auto r = evaluate_snug(over_time);
    if (!r)
        return r;
    snug_torque_ = r->snug_torque;
    snug_point_ = r->snug_index;
    max_point_ = r->peak_index;
    if (markers_shown) {
        const auto s = size_t(r->snug_index), p = size_t(r->peak_index);
        ChartSeries &m_angle = chart_.series(actual_numbers.markers_angle);
        ChartSeries &m_time = chart_.series(actual_numbers.markers_time);
        // The angle series may be shorter when the actual set was filled
        // by hand from a file; the time series is the curve evaluated.
        if (p < over_angle.count()) {
            // The walk back starts at the peak, so s never exceeds p and the check on p covers
            // both reads.
            m_angle.add(over_angle.x(s), over_angle.y(s));
            m_angle.add(over_angle.x(p), over_angle.y(p));
        }
        m_time.add(over_time.x(s), over_time.y(s));
        m_time.add(over_time.x(p), over_time.y(p));
        edit_enabled_ = true;
    }
    return r;
}

void SnugEditor::reset()
{
    snug_point_ = 0;
    max_point_ = 0;
    manual_snug_ = false;
    edit_enabled_ = false;
    steps_enabled_ = false;
}

void SnugEditor::adopt_loaded(std::optional<int> snug_index, std::optional<int> peak_index)
{
    reset();
    const int n = int(chart_.series(actual_numbers.torque_time).count());
    if (peak_index && *peak_index >= 0 && *peak_index < n) {
        max_point_ = *peak_index;
        // A snug index that is missing, negative or beyond the peak falls back to the peak: with
        // peak 40, a stored 55 becomes 40.
        snug_point_ = snug_index && *snug_index >= 0 && *snug_index <= max_point_ ? *snug_index : max_point_;
        snug_torque_ = chart_.series(actual_numbers.torque_time).y(size_t(snug_point_));
    }
}

bool SnugEditor::start_editing()
{
    if (!edit_enabled_ || chart_.series(actual_numbers.markers_angle).empty())
        return false;
    manual_snug_ = true;
    steps_enabled_ = true;
    return true;
}

bool SnugEditor::step_left()
{
    if (snug_point_ <= 0 || !steps_enabled_)
        return false;
    return move_to(snug_point_ - 1);
}

bool SnugEditor::step_right()
{
    if (snug_point_ >= max_point_ || !steps_enabled_)
        return false;
    return move_to(snug_point_ + 1);
}

bool SnugEditor::place_at(int index)
{
    // The peak itself is refused here, while step_right can still reach it: with the peak at 20, a
    // click goes up to 19 and a step from there lands on 20.
    if (!editing() || index < 0 || index >= max_point_)
        return false;
    return move_to(index);
}

bool SnugEditor::index_valid(int index) const
{
    // Both series are checked because move_to reads the same index from each, and the angle series
    // may be the shorter one.
    return index >= 0 && size_t(index) < chart_.series(actual_numbers.torque_time).count() &&
           size_t(index) < chart_.series(actual_numbers.torque_angle).count();
}

bool SnugEditor::move_to(int index)
{
    // The curve may have changed under a stale index; never write outside it.
    if (!index_valid(index))
        return false;
    snug_point_ = index;
    const ChartSeries &over_angle = chart_.series(actual_numbers.torque_angle);
    const ChartSeries &over_time = chart_.series(actual_numbers.torque_time);
    const auto i = size_t(index);
    ChartSeries &m_angle = chart_.series(actual_numbers.markers_angle);
    ChartSeries &m_time = chart_.series(actual_numbers.markers_time);
    // Only point 0 is overwritten, so the peak marker at point 1 stays put. Without markers the
    // index and torque still change.
    if (!m_angle.empty())
        m_angle.set(0, over_angle.x(i), over_angle.y(i));
    if (!m_time.empty())
        m_time.set(0, over_time.x(i), over_time.y(i));
    snug_torque_ = over_time.y(i);
    return true;
}
