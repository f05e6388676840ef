/*
 * Builds the byte sequences that go to the sensor, from hexadecimal fields and command texts up to
 * whole frames. The param functions return only a command text; command_frame then replaces
 * control bytes, appends the checksum and sets the boundary bytes. The handshake, stream set-up
 * and display frames are complete as returned and get no computed checksum.
 */
#include "core/link/frames.h"

#include "core/platform/windows1252.h"

QByteArray frame_safe_bytes(QByteArrayView text)
{
    QByteArray out(text.data(), text.size());
    for (char &c : out) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below
        // 0x20, turning accented letters into "?"; hence the unsigned value.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return out;
}

QByteArray hex_digits(uint32_t value, int digits)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out(digits, '0');
    // Filled from the right, lowest four bits first; higher digits that do not fit are lost, so
    // 0x12345 with 4 digits gives "2345".
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = hex[value & 0xF];
        value >>= 4;
    }
    return out;
}

QByteArray checksum_hex(QByteArrayView text)
{
    uint8_t sum = 0;
    for (const char c : text)
        sum = uint8_t(sum + static_cast<unsigned char>(c));
    return hex_digits(sum, 2);
}

QByteArray command_frame(QByteArrayView command_text)
{
    // Replaced before summing, so the checksum covers the bytes actually sent: "SG" sums to 0x53 +
    // 0x47 = 0x9A and goes out as STX "SG9A" ETX.
    const QByteArray text = frame_safe_bytes(command_text);
    QByteArray frame;
    frame.reserve(text.size() + 4);
    frame.append(frame_byte::STX).append(text).append(checksum_hex(text)).append(frame_byte::ETX);
    return frame;
}

QByteArray probe_frame()
{
    return QByteArray(1, frame_byte::STX) + "SG00" + QByteArray(1, frame_byte::ETX);
}

QByteArray reset_frame()
{
    return QByteArray(1, frame_byte::STX) + "XX00" + QByteArray(1, frame_byte::ETX);
}

QByteArray stream_setup_frame(int graph_port, int results_port)
{
    return QByteArray(1, frame_byte::SOH) + "SP" + hex_digits(uint32_t(graph_port), 4) +
           hex_digits(uint32_t(results_port), 4) + QByteArray(1, frame_byte::EOT);
}

QByteArray param_read_command(char table_letter, int number)
{
    return QByteArray(1, table_letter) + "G" + hex_digits(uint32_t(number), 4);
}

QByteArray param_write_command(char table_letter, int number, int32_t value)
{
    return QByteArray(1, table_letter) + "S" + hex_digits(uint32_t(number), 4) + hex_digits(uint32_t(value), 8);
}

QByteArray param_text_write_command(char table_letter, int number, const QString &text)
{
    return QByteArray(1, table_letter) + "S" + hex_digits(uint32_t(number), 4) +
           frame_safe_bytes(to_windows1252(text.left(16)));
}

QByteArray display_frame_bytes(const QString &frame)
{
    QByteArray bytes = to_windows1252(frame);
    // The size test must come first, since front() and back() need a non-empty array.
    if (bytes.size() < 2 || bytes.front() != frame_byte::ENQ || bytes.back() != frame_byte::BEL)
        return {};
    for (qsizetype i = 1; i + 1 < bytes.size(); ++i) {
        switch (bytes[i]) {
        case frame_byte::SOH:
        case frame_byte::STX:
        case frame_byte::ETX:
        case frame_byte::EOT:
        case frame_byte::ENQ:
        case frame_byte::ACK:
        case frame_byte::BEL:
        case frame_byte::BS:
        case frame_byte::SO:
        case frame_byte::SI:
            bytes[i] = '?';
            break;
        default:
            break;
        }
    }
    return bytes;
}
