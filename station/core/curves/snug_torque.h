#pragma once

#include "core/curves/chart_series.h"

#include <optional>

// Snug torque: the torque where the final rise to the peak began.

struct SnugResult {
    int snug_index = 0; // s
    int peak_index = 0; // p: first sample that reaches the maximum
    double snug_torque = 0;
};

// Evaluates a torque-over-time series; nothing (nullopt) for an empty one.
// From the first sample that reaches the maximum, walks back while the slope
// to the previous sample is strictly positive.
std::optional<SnugResult> evaluate_snug(const ChartSeries &torque_over_time);

// The snug state of the actual curve and the manual editing of its snug
// point (snug_point, max_point and the three editing buttons' enabled flags).
// Markers live in Series17 (over angle) and Series18 (over time): point 0 the
// snug point, point 1 the peak point.
class SnugEditor {
public:
    explicit SnugEditor(CurveChart &chart) : chart_(chart) {}

    // The evaluation at a curve end (auswertung). markers_shown: the value
    // item "Snug Torque" or "Snug Torque Edit" is visible. Returns the result,
    // or nullopt for an empty curve (nothing changes then).
    std::optional<SnugResult> evaluate(bool markers_shown);

    // Start of a recording, reset answer, loaded curve: no editing, no
    // indexes into a curve that is gone.
    void reset();
    // After a graph file was loaded into the actual set: the markers found in
    // the file give the indexes (or none), editing stays off.
    void adopt_loaded(std::optional<int> snug_index, std::optional<int> peak_index);

    bool start_editing();        // bt_br_editClick; true when editing began
    bool step_left();            // bt_br_downClick; true when the point moved
    bool step_right();           // bt_br_upClick
    bool place_at(int index);    // click on Series1/Series2 below the peak index

    int snug_point() const { return snug_point_; }
    int max_point() const { return max_point_; }
    double snug_torque() const { return snug_torque_; }
    bool manual_snug() const { return manual_snug_; }
    bool edit_enabled() const { return edit_enabled_; }
    bool steps_enabled() const { return steps_enabled_; }
    bool editing() const { return edit_enabled_ && steps_enabled_; }

private:
    bool move_to(int index);
    bool index_valid(int index) const;

    CurveChart &chart_;
    int snug_point_ = 0;
    int max_point_ = 0;
    double snug_torque_ = 0;
    bool manual_snug_ = false;
    bool edit_enabled_ = false;  // bt_br_edit
    bool steps_enabled_ = false; // bt_br_down and bt_br_up
};
