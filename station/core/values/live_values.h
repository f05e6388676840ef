#pragma once

#include <QString>
#include <cstdint>

// The latest live values as sent to a registered program: five doubles in
// this order, 40 bytes, the sensor's own units.
struct value_type {
    double torque = 0;
    double angle = 0;
    double speed = 0;
    double power = 0;
    double ext_torque = 0;
};
static_assert(sizeof(value_type) == 40);

// The latest status record.
struct all_values_type {
    double act_torque = 0, max_torque = 0, min_torque = 0, avg_torque = 0;
    double angle = 0;
    int32_t Result = 0; // whole result word; the result code is its low 12 bits
    QString result_string;
    double act_speed = 0, max_speed = 0, min_speed = 0, avg_speed = 0;
    double act_power = 0, max_power = 0, min_power = 0, avg_power = 0;
    double angle_from_trigger = 0;
    double act_ostral = 0, max_ostral = 0, min_ostral = 0, avg_ostral = 0;
};
