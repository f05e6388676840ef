#pragma once

#include <cstdint>

// Which characteristics the Q-DAS export writes: one selection flag per
// characteristic, non-zero meaning selected.
struct qs_config_t {
    int32_t max_torque = 1;
    int32_t min_torque = 1;
    int32_t avg_torque = 1;
    int32_t angle = 1;
    int32_t max_speed = 1;
    int32_t min_speed = 1;
    int32_t avg_speed = 1;
    int32_t max_power = 1;
    int32_t min_power = 1;
    int32_t avg_power = 1;
    int32_t max_ext = 1;
    int32_t min_ext = 1;
    int32_t avg_ext = 1;
    int32_t ang_f_trig = 1;
};
