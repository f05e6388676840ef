#pragma once

#include <QString>
#include <cstdint>

// One result as written to the results database.
struct database_results_type {
    QString scancode;
    QString serial;
    QString date; // "YYYY-MM-DD"
    QString time; // "HH:NN:SS"
    QString units;
    double max = 0, min = 0, avg = 0, angle = 0; // as the sensor sent them
    int32_t result = 0;
    double max_speed = 0, min_speed = 0, avg_speed = 0;
    double max_power = 0, min_power = 0, avg_power = 0;
    double clamping_angle = 0;
    double ostral_max = 0, ostral_min = 0, ostral_avg = 0;
    QString ostral_unit;
};
