#pragma once

#include <QByteArray>
#include <cstdint>

// Wire format of the sensor side: how the sensor frames its answers, status
// records, curve samples, result datasets and display messages. Written from
// the protocol description alone, so that it checks the station rather than
// repeating it.
namespace sensor_sim {

constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, BEL = 0x07, BS = 0x08,
               SO = 0x0E, SI = 0x0F;

// Two upper-case hex digits of the 8-bit sum of `text`.
QByteArray checksum_text(const QByteArray &text);

// STX text checksum ETX.
QByteArray answer_frame(const QByteArray &text);

// A decimal number right-aligned in `width` columns with up to `decimals`
// fraction digits; fewer decimals when the number would not fit.
QByteArray dec_field(double value, int width, int decimals);
// `digits` upper-case hex digits of the low bits of `value` (two's complement).
QByteArray hex_field(int64_t value, int digits);
// Text left-aligned in `width` columns, cut when longer.
QByteArray text_field(const QByteArray &text, int width);

// Every value a status record can carry.
struct LiveValues {
    double torque = 0, peak = 0, minimum = 0, average = 0, angle = 0;
    int32_t ad_raw = 0x00012345;
    int error_code = 0;
    int result_word = 0;
    int rotor_voltage_tenths = 120;
    int digital_in = 0, digital_out = 0;
    int temperature_sixteenths = 23 * 16;
    int magnet_hundredths = 512;
    double speed = 0, max_speed = 0, min_speed = 0, avg_speed = 0;
    double power = 0, max_power = 0, min_power = 0, avg_power = 0;
    double angle_from_trigger = 0;
    int limit_flags = 0;
    char ext_kind = 'T';
    double ext_actual = 0, ext_max = 0, ext_min = 0, ext_avg = 0;
};

// Frame lengths (STX through ETX) of the status record variants: through the
// digital outputs, + temperature, + magnet voltage, + speed and power,
// + angle from trigger and limit flags, + external channel.
constexpr int status_lengths[] = {83, 87, 91, 175, 190, 231};
constexpr int full_status_length = 231;

// The answer to "RR": the full record cut to `frame_length` (at least 6).
QByteArray status_record(const LiveValues &v, int frame_length = full_status_length);

// One curve sample.
struct Sample {
    enum Kind { measuring, idle, error } kind = measuring;
    double torque = 0, channel2 = 0, angle = 0;
    QByteArray error_text = "E001";
    int interval_code = 1; // 0..15
    int flags = 0;
    int sequence = 0;      // wraps at 0x10000
    bool speed_valid = true;
    double speed = 0, power = 0;
};
constexpr int short_sample_length = 45, full_sample_length = 66;
// ACK .. BS, 45 bytes (no speed and power) or 66 bytes.
QByteArray sample_frame(const Sample &s, int frame_length = full_sample_length);

// One result dataset.
struct Result {
    double peak = 0, minimum = 0, average = 0, angle = 0;
    int result_code = 0;
    QByteArray serial;
    double max_speed = 0, min_speed = 0, avg_speed = 0;
    double max_power = 0, min_power = 0, avg_power = 0;
    double clamping_angle = 0;
    double ext_max = 0, ext_min = 0, ext_avg = 0;
};
// Frame lengths (SO through SI): basic, + speed and power, + clamping angle,
// + external channel.
constexpr int result_lengths[] = {60, 123, 134, 164};
constexpr int full_result_length = 164;
QByteArray result_frame(const Result &r, int frame_length = full_result_length);

// ENQ text BEL: "C" close the message box, "Z0" zero, "Z1" reset, "S" + code.
QByteArray display_frame(const QByteArray &text);

} // namespace sensor_sim
