#pragma once

#include <array>
#include <cstddef>

// A box of live values: its title as designed (a language file may replace
// it) and the object name of its value label (nullptr: no label).
struct ValueBoxContent {
    const char *title;
    const char *label;
};

// The boxes both the graph page and the values window open with, in their
// index order (gb0..gb17): main values, result, speed, power, trigger angle,
// external channel. The status record writes these labels by name.
inline constexpr std::array<ValueBoxContent, 18> live_value_boxes{{
    {"Actual", "xLabel1"},
    {"Peak", "xLabel2"},
    {"Average", "xLabel3"},
    {"Angle", "xLabel4"},
    {"Result", "xlb_result"},
    {"Speed", "xlb_cur_speed"},
    {"Max. Speed", "xlb_max_speed"},
    {"Min. Speed", "xlb_min_speed"},
    {"Avg. Speed", "xlb_avg_speed"},
    {"Power", "xlb_cur_power"},
    {"Max. Power", "xlb_max_power"},
    {"Min. Power", "xlb_min_power"},
    {"Avg. Power", "xlb_avg_power"},
    {"Trigger Angle", "xlb_trig_angle"},
    {"Ext. Actual", "xlb_ext_torque"},
    {"Ext. Max.", "xlb_ext_torque_max"},
    {"Ext. Min.", "xlb_ext_torque_min"},
    {"Ext. Average", "xlb_ext_torque_avg"},
}};

// Box i of a window whose own boxes follow the shared ones.
template <std::size_t N>
constexpr const ValueBoxContent &value_box(const std::array<ValueBoxContent, N> &own, std::size_t i)
{
    return i < live_value_boxes.size() ? live_value_boxes[i] : own[i - live_value_boxes.size()];
}
