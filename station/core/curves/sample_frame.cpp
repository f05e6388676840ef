/*
 * Cuts a fixed-column text frame into fields and converts them to numbers, marker torques or an
 * error text. All columns are taken through field_text, which bounds them to the frame, so a frame
 * of any length can be decoded. The length then decides whether torque is read and whether speed
 * and power follow.
 */
#include "core/curves/sample_frame.h"
#include "core/hex_digit.h"

#include "core/number_conversions.h"

#include <string_view>

namespace {

// Column layout of a sample frame, positions counted from 1 at the ACK byte.
struct Field {
    int first;
    int width;
};
constexpr Field torque_field{3, 10};
constexpr Field channel2_field{13, 10};
constexpr Field angle_field{23, 11};
constexpr Field interval_field{34, 1};
constexpr Field flags_field{35, 2};
constexpr Field sequence_field{41, 4};
constexpr Field speed_field{45, 10};
constexpr Field power_field{55, 11};

// The text of a field; columns beyond the frame read as empty text.
std::string_view field_text(QByteArrayView frame, Field f)
{
    const qsizetype start = f.first - 1;
    if (start >= frame.size())
        return {};
    // The frame's end may cut a field short: speed starts at column 45, so a 45-byte frame holds
    // one byte of its ten.
    const qsizetype len = std::min<qsizetype>(f.width, frame.size() - start);
    return std::string_view(frame.constData() + start, size_t(len));
}

int hex_field(QByteArrayView frame, Field f)
{
    const std::string_view text = field_text(frame, f);
    if (text.empty())
        return 0;
    return str2int("0x" + std::string(text));
}

} // namespace

int interval_code_of(char digit)
{
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
    // signed: 0xE1 stays 0x00E1 instead of becoming 0xFFE1.
    const int value = hex_digit_value(char16_t(static_cast<unsigned char>(digit)));
    return value < 0 ? 0 : value;
}

SampleFrame decode_sample_frame(QByteArrayView frame)
{
    SampleFrame s;
    s.angle = str2float(field_text(frame, angle_field));
    s.sequence = hex_field(frame, sequence_field) & 0xFFFF;
    const std::string_view code = field_text(frame, interval_field);
    s.interval_code = code.empty() ? 0 : interval_code_of(code.front());
    // The code is one hex digit, so it stays within the 16 entries: 'C' is 12, giving 100 units or
    // 50 ms.
    s.time_step = sample_speed_values[size_t(s.interval_code)];
    s.flags = hex_field(frame, flags_field);

    const std::string_view torque = field_text(frame, torque_field);
    // Checked only here, so a malformed frame still carries the angle, sequence, interval and
    // flags read above.
    if (frame.size() != sample_frame_short_length && frame.size() != sample_frame_full_length) {
        s.kind = SampleKind::malformed;
        s.torque = error_sample_torque;
        return s;
    }
    if (torque == "IDLE      ") {
        s.kind = SampleKind::idle;
        s.torque = idle_sample_torque;
    } else if (!torque.empty() && torque.front() == 'E') {
        s.kind = SampleKind::error;
        s.torque = error_sample_torque;
        s.error_text = QString::fromLatin1(torque.data(), qsizetype(torque.size()));
    } else {
        s.kind = SampleKind::measuring;
        s.torque = str2float(torque);
    }
    // IDLE and error samples carry the channel in their own columns as well;
    // it is passed on to registered programs.
    s.channel2 = str2float(field_text(frame, channel2_field));
    if (frame.size() > sample_frame_short_length) {
        s.has_speed_power = true;
        const std::string_view speed = field_text(frame, speed_field);
        // Dashes leave speed and power at 0, although has_speed_power is already true.
        s.speed_valid = !(speed.size() >= 2 && speed.substr(0, 2) == "--");
        if (s.speed_valid) {
            s.speed = str2float(speed);
            s.power = str2float(field_text(frame, power_field));
        }
    }
    return s;
}
