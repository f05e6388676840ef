#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

// One graph sample frame (ACK .. BS) as the input splitter hands it over,
// decoded from its fixed text columns. Torque is in the sensor's base unit
// (N·m or N), angle in degrees, speed in rpm, power in W.

// The sensor sends a 45-byte frame without speed and power, or a 66-byte
// frame with both.
inline constexpr int sample_frame_short_length = 45;
inline constexpr int sample_frame_full_length = 66;

// Marker torques passed on to registered programs in place of a value.
inline constexpr double idle_sample_torque = 9999999999.0;
inline constexpr double error_sample_torque = 9999999998.0;

// Time step per interval code, in units of 0.5 ms (0.5 ms up to 500 ms).
inline constexpr std::array<int, 16> sample_speed_values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 40, 100, 200, 400, 1000};

enum class SampleKind {
    measuring, // a torque value of the running curve
    idle,      // "IDLE": no curve running
    error,     // a text beginning with "E": the sensor reports an error for this sample
    malformed, // neither 45 nor 66 bytes: columns cannot be trusted
};

struct SampleFrame {
    SampleKind kind = SampleKind::malformed;
    double torque = 0;          // base unit; the marker value for IDLE and error samples
    double channel2 = 0;        // external channel, base unit
    double angle = 0;           // degrees
    int interval_code = 0;      // 0..15
    int time_step = 1;          // sample_speed_values[interval_code], 0.5 ms units
    int flags = 0;              // bit 6 (0x40): show the chart's outer border
    int sequence = 0;           // 0..0xFFFF
    bool has_speed_power = false; // frame longer than 45 bytes
    bool speed_valid = false;   // speed columns did not start with "--"
    double speed = 0;           // rpm
    double power = 0;           // W
    QString error_text;         // columns 3..12 of an error sample
};

// Decodes one frame (its first byte the ACK, its last the BS). Never fails:
// a field that is not a number reads 0.
SampleFrame decode_sample_frame(QByteArrayView frame);

// Time step of an interval code digit; a digit that is not hexadecimal is code 0.
int interval_code_of(char digit);
