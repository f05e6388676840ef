#pragma once

#include <QByteArray>
#include <cstdint>

// One status record ("RR" answer) decoded from its fixed columns. Positions
// count from 1 over the whole frame, STX at 1 and ETX last. A field that does
// not hold a proper number reads 0; a field beyond the frame's end is empty.
struct StatusRecord {
    int length = 0;
    bool decoded = false; // third character "R" and at least 83 characters

    double act_torque = 0, max_torque = 0, min_torque = 0, avg_torque = 0;
    double angle = 0;
    int32_t adc = 0;
    int error_code = 0;
    int32_t result_word = 0;
    int rotor_voltage_raw = 0; // 0.1 V
    int digital_in = 0;
    int digital_out = 0;
    double temperature = 0;     // °C; 0 below 84 characters
    double magnet_voltage = 0;  // V; 0 below 88 characters

    bool has_speed_block = false; // more than 100 characters
    double act_speed = 0, max_speed = 0, min_speed = 0, avg_speed = 0;
    double act_power = 0, max_power = 0, min_power = 0, avg_power = 0;
    double angle_from_trigger = 0;
    bool has_trigger_angle = false; // more than 175 characters

    int limit_flags = 0; // 0x1000 below minimum, 0x2000 above maximum

    bool has_external_block = false; // more than 200 characters
    char external_kind = 0;          // 'T' torque, anything else force
    double ext_act = 0, ext_max = 0, ext_min = 0, ext_avg = 0;
    QByteArray ext_actual_tail; // chars 195-198: the last four of the external actual field

    // Raw field texts the temperature log takes.
    QByteArray raw_torque, raw_temperature, raw_adc;

    int result_code() const { return result_word & 0x0FFF; }
};

StatusRecord decode_status_record(const QByteArray &frame);

constexpr int limit_below_minimum = 0x1000;
constexpr int limit_above_maximum = 0x2000;
