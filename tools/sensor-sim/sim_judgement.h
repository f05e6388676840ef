#pragma once

#include "sim_model.h"

namespace sensor_sim {

// Result codes of a finished tightening, as the result dataset and the
// status record's result word carry them.
namespace result_code {
constexpr int ok = 0;
constexpr int running = 1;
constexpr int window1_above = 2;
constexpr int window1_below = 3;
constexpr int window2_below = 4;
constexpr int window2_above = 5;
constexpr int angle_above = 6;
constexpr int angle_below = 7;
} // namespace result_code

// What the sensor measured in one tightening.
struct TighteningOutcome {
    double peak = 0;                // signed extreme in the tightening's direction (Nm or N)
    bool angle_triggered = false;   // the torque reached the angle trigger level
    double angle_from_trigger = 0;  // degrees turned after that
};

// Full scale of the sensor in Nm (or N) from its range entries
// (calibration 05 x 10^(calibration 06 - 128)); 0 when either is missing.
double full_scale_of(const ParamTable &calib);
// A torque parameter (raw counts of 32000 = full scale) in Nm (or N).
double torque_of(const ParamTable &calib, int32_t raw);

// The sensor's verdict, from its own parameters: the control window that its
// trigger mode (parameter 02) enables for the tightening's direction, then
// the angle window (parameters 08 and 09, tenths of a degree after the angle
// trigger level 07) when the sensor measures angle. Window 1 (parameters 03,
// 04) judges positive tightenings; window 2 (05, 06) negative ones, between
// -value(05) and -value(06). In both windows and in the angle window the
// code of the upper limit (of the magnitude) comes first: a negative peak
// beyond -value(06) lies below the window ("Window 2, below limit!").
int judge_tightening(const ParamTable &params, const ParamTable &calib, const TighteningOutcome &outcome);

} // namespace sensor_sim
