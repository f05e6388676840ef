/*
 * Judges a finished tightening from the sensor's own parameter tables. judge_tightening turns raw
 * limits into torque through torque_of and full_scale_of, then checks the torque window for the
 * peak's sign and after it the angle window; the first limit passed decides the code. A check
 * whose entries are not implemented is skipped, so missing settings lead to ok rather than to a
 * failure.
 */
#include "sim_judgement.h"

#include <cmath>

namespace sensor_sim {

namespace {

bool known(const SimParam &p) { return p.implemented; }

// Which control windows a trigger mode judges (the same modes enable them
// on the station's graph).
bool judges_positive_window(int32_t mode)
{
    switch (mode) {
    case 1: case 3: case 4: case 5: case 6: case 8: case 9: case 11:
        return true;
    default:
        return false;
    }
}

bool judges_negative_window(int32_t mode)
{
    switch (mode) {
    case 2: case 3: case 4: case 5: case 7: case 8: case 10: case 11:
        return true;
    default:
        return false;
    }
}

} // namespace

double full_scale_of(const ParamTable &calib)
{
    const SimParam &base = calib[0x05];
    const SimParam &exponent = calib[0x06];
    if (!known(base) || !known(exponent))
        return 0;
    return base.value * std::pow(10.0, exponent.value - 128);
}

// With a full scale of 50, raw 14000 is 21.875 and raw 18000 is 28.125.
double torque_of(const ParamTable &calib, int32_t raw) { return raw * full_scale_of(calib) / 32000.0; }

int judge_tightening(const ParamTable &params, const ParamTable &calib, const TighteningOutcome &outcome)
{
    const int32_t mode = known(params[0x02]) ? params[0x02].value : 0;
    // Without a range the torque limits would come out as 0, and a positive peak would be judged
    // above window 1.
    const bool has_range = full_scale_of(calib) > 0;
    if (has_range && outcome.peak >= 0 && judges_positive_window(mode) && known(params[0x03]) && known(params[0x04])) {
        if (outcome.peak > torque_of(calib, params[0x04].value))
            return result_code::window1_above;
        if (outcome.peak < torque_of(calib, params[0x03].value))
            return result_code::window1_below;
    }
    if (has_range && outcome.peak < 0 && judges_negative_window(mode) && known(params[0x05]) && known(params[0x06])) {
        if (outcome.peak < -torque_of(calib, params[0x06].value))
            return result_code::window2_below;
        if (outcome.peak > -torque_of(calib, params[0x05].value))
            return result_code::window2_above;
    }
    const bool measures_angle = known(calib[0x04]) && calib[0x04].value > 0;
    const bool angle_window = known(params[0x07]) && params[0x07].value > 0 && known(params[0x08]) && known(params[0x09]);
    // Both limits are tenths of a degree and belong to the window: 300 and 7200 accept 30 to 720
    // degrees.
    if (measures_angle && angle_window && outcome.angle_triggered) {
        if (outcome.angle_from_trigger > params[0x09].value / 10.0)
            return result_code::angle_above;
        if (outcome.angle_from_trigger < params[0x08].value / 10.0)
            return result_code::angle_below;
    }
    return result_code::ok;
}

} // namespace sensor_sim
