#pragma once

#include "core/link/param_tables.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class TorqueScale;

// Type codes: how a raw value is labelled, shown and typed in.
namespace param_code {
constexpr int plain = 0;
constexpr int torque = 1;
constexpr int time_tenths = 2;
constexpr int exponent = 3;
constexpr int encoder = 4;
constexpr int scaling_percent = 5;
constexpr int percent_hundredths = 6;
constexpr int angle_tenths = 7;
constexpr int torque_or_off = 8;
constexpr int speed_tenths = 9;
constexpr int number_or_off = 10;
constexpr int offset_deviation = 11;
constexpr int text16 = 200;
} // namespace param_code

extern const std::array<int32_t, param_count> params_type;
extern const std::array<int32_t, param_count> calib_params_type;

// What the conversions need from the station: the torque scaling in the
// selected unit, the unit texts, the "Off" text and calibration parameter 0.
struct ParamTextContext {
    const TorqueScale *scale = nullptr; // codes 1 and 8; no scale: range missing
    QString angle_unit_string;
    bool force_sensor = false;
    QString off_text;         // Messages[96] "Off"
    int32_t cal_parameter_0 = 0; // code 11 percentages
};

QString param_unit_label(int code, const ParamTextContext &ctx);
QString param_shown_text(int code, const Param_t &entry, const ParamTextContext &ctx);

// The raw value for a typed text (codes 0 to 11): the conversion, then
// clamped to `min` .. `max`; `min` when it cannot be computed (range unknown,
// a result outside 32 bits, a percentage without calibration parameter 0).
// Nothing when the text does not read as a number of the code (blanks around
// it are allowed; "Off" for codes 8 and 10): a typo must not become a value.
std::optional<int32_t> param_raw_from_text(int code, const QString &typed, const Param_t &entry,
                                           const ParamTextContext &ctx);

// Code 200: padded with blanks to 16 characters, or cut to the first 16.
QString param_text16(const QString &typed);

// Applies a typed text to the entry: `text` for code 200, `Value` otherwise.
// False, and the entry unchanged, when the text does not read as a number.
bool apply_typed_text(int code, Param_t &entry, const QString &typed, const ParamTextContext &ctx);
