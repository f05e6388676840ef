/*
 * Turns one status frame of fixed columns into a StatusRecord. decode_status_record first checks
 * length and type, then fills the base fields, and fills the longer blocks only when the frame is
 * long enough for them. The column tables pair a position with a member pointer, so one loop
 * handles each group of decimal fields, while hex fields go through hex_field one by one.
 */
#include "core/values/status_record.h"

#include "core/hex_digit.h"
#include "core/number_conversions.h"

#include <cstdint>

namespace {

enum class Kind { dec, hex };

// Text of the field at 1-based position `first`, `width` characters;
// shorter or empty when the frame ends before.
QByteArray field(const QByteArray &frame, int first, int width)
{
    if (first > frame.size())
        return {};
    // mid() stops at the frame's end: in a frame of 86 characters, field 85 of width 4 gives two
    // characters.
    return frame.mid(first - 1, width);
}

double dec_field(const QByteArray &frame, int first, int width)
{
    const QByteArray f = field(frame, first, width);
    return str2float(std::string_view(f.constData(), size_t(f.size())));
}

// Hex digits only; anything else reads 0.
uint32_t hex_field(const QByteArray &frame, int first, int width)
{
    const QByteArray f = field(frame, first, width);
    if (f.isEmpty())
        return 0;
    uint32_t v = 0;
    for (char c : f) {
        // The cast through unsigned char keeps bytes from 0x80 up from turning negative where char
        // is signed.
        const int digit = hex_digit_value(char16_t(static_cast<unsigned char>(c)));
        if (digit < 0)
            return 0;
        // Eight digits fill the 32 bits exactly, so no field may be wider than 8.
        v = v * 16 + uint32_t(digit);
    }
    return v;
}

// Decimal fields: column, width, destination.
struct DecField {
    int first;
    int width;
    double StatusRecord::*target;
};

constexpr DecField base_fields[] = {
    {4, 10, &StatusRecord::act_torque}, {14, 10, &StatusRecord::max_torque}, {24, 10, &StatusRecord::min_torque},
    {34, 10, &StatusRecord::avg_torque}, {44, 11, &StatusRecord::angle},
};

constexpr DecField speed_fields[] = {
    {89, 10, &StatusRecord::act_speed},   {99, 10, &StatusRecord::max_speed},   {109, 10, &StatusRecord::min_speed},
    {119, 10, &StatusRecord::avg_speed},  {129, 11, &StatusRecord::act_power},  {140, 11, &StatusRecord::max_power},
    {151, 11, &StatusRecord::min_power},  {162, 11, &StatusRecord::avg_power},  {173, 11, &StatusRecord::angle_from_trigger},
};

// The external channel lies in chars 189-228; in a record of 200 characters or
// fewer these fields read 0.
constexpr DecField external_fields[] = {
    {189, 10, &StatusRecord::ext_act}, {199, 10, &StatusRecord::ext_max},
    {209, 10, &StatusRecord::ext_min}, {219, 10, &StatusRecord::ext_avg},
};

} // namespace

StatusRecord decode_status_record(const QByteArray &frame)
{
    StatusRecord r;
    r.length = int(frame.size());
    // Read before the check below, so the flags are set even in a record that stays undecoded; a
    // frame ending before column 184 gives 0.
    r.limit_flags = int(hex_field(frame, 184, 4));
    // The length test must come first, since at(2) needs at least three characters.
    if (frame.size() < 83 || frame.at(2) != 'R')
        return r;
    r.decoded = true;
    for (const auto &f : base_fields)
        r.*f.target = dec_field(frame, f.first, f.width);
    // Eight hex digits are taken as two's complement: "FFFFFFFF" gives -1.
    r.adc = int32_t(hex_field(frame, 55, 8));
    r.error_code = int(hex_field(frame, 63, 4));
    r.result_word = int32_t(hex_field(frame, 67, 4));
    r.rotor_voltage_raw = int(hex_field(frame, 71, 2));
    r.digital_in = int(hex_field(frame, 73, 4));
    r.digital_out = int(hex_field(frame, 77, 4));
    // The 16-bit cast restores the sign before scaling: "0190" is 400 and gives 25.0, "FFF0" is
    // -16 and gives -1.0.
    if (frame.size() >= 84)
        r.temperature = int16_t(uint16_t(hex_field(frame, 81, 4))) / 16.0;
    if (frame.size() >= 88)
        r.magnet_voltage = int16_t(uint16_t(hex_field(frame, 85, 4))) / 100.0;
    r.raw_torque = field(frame, 4, 10);
    r.raw_temperature = field(frame, 81, 4);
    r.raw_adc = field(frame, 55, 8);

    if (frame.size() > 100) {
        r.has_speed_block = true;
        for (const auto &f : speed_fields)
            r.*f.target = dec_field(frame, f.first, f.width);
        for (const auto &f : external_fields)
            r.*f.target = dec_field(frame, f.first, f.width);
    }
    r.has_trigger_angle = frame.size() > 175;
    if (frame.size() > 200) {
        r.has_external_block = true;
        // at() counts from 0, so this is column 188, just before the external fields.
        r.external_kind = frame.at(187);
        r.ext_actual_tail = field(frame, 195, 4);
    }
    return r;
}
