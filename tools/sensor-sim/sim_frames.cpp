/*
 * Builds the byte frames the simulated sensor sends. dec_field, hex_field and text_field bring
 * values to a fixed width, and the record builders append them in column order, so a field that
 * changes width or place shifts all that follow. Status records go through answer_frame and carry
 * a checksum; samples, results and display messages have only their start and end bytes. Shorter
 * status and result records are the full one cut at a column, while a short sample is built
 * without its last two fields.
 */
#include "sim_frames.h"

#include <cmath>

namespace sensor_sim {

QByteArray checksum_text(const QByteArray &text)
{
    // Only the low 8 bits of the sum count: "RR" adds 0x52 twice, giving 0xA4 and the text "A4".
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0');
}

QByteArray answer_frame(const QByteArray &text)
{
    return STX + text + checksum_text(text) + ETX;
}

QByteArray dec_field(double value, int width, int decimals)
{
    // NaN and infinity would print as words in a numeric column, so they become 0.
    if (!std::isfinite(value))
        value = 0;
    // Gives up fraction digits one at a time until the number fits: at width 10 with 3 decimals,
    // 1234567.891 needs 11 characters and goes out as "1234567.89".
    for (int d = decimals; d >= 0; --d) {
        const QByteArray s = QByteArray::number(value, 'f', d);
        if (s.size() <= width)
            return s.rightJustified(width, ' ');
    }
    // Too large for the column: the largest number that fits, with its sign.
    return (value < 0 ? QByteArray("-") + QByteArray(width - 1, '9') : QByteArray(width, '9'));
}

QByteArray hex_field(int64_t value, int digits)
{
    // Shifting a 64-bit value by 64 bits is undefined, hence the separate case for 16 digits. The
    // mask drops the sign extension: in 4 digits, -1 gives "FFFF" and 0x12345 gives "2345".
    const uint64_t mask = digits >= 16 ? ~uint64_t(0) : ((uint64_t(1) << (4 * digits)) - 1);
    return QByteArray::number(static_cast<qulonglong>(uint64_t(value) & mask), 16).toUpper().rightJustified(digits, '0');
}

QByteArray text_field(const QByteArray &text, int width)
{
    return text.left(width).leftJustified(width, ' ');
}

QByteArray status_record(const LiveValues &v, int frame_length)
{
    // Columns counted from 1 at STX; the body below starts at column 2.
    QByteArray body = "RR";
    body += dec_field(v.torque, 10, 3);          // 4-13
    body += dec_field(v.peak, 10, 3);            // 14-23
    body += dec_field(v.minimum, 10, 3);         // 24-33
    body += dec_field(v.average, 10, 3);         // 34-43
    body += dec_field(v.angle, 11, 2);           // 44-54
    body += hex_field(v.ad_raw, 8);              // 55-62
    body += hex_field(v.error_code, 4);          // 63-66
    body += hex_field(v.result_word, 4);         // 67-70
    body += hex_field(v.rotor_voltage_tenths, 2); // 71-72
    body += hex_field(v.digital_in, 4);          // 73-76
    body += hex_field(v.digital_out, 4);         // 77-80
    body += hex_field(v.temperature_sixteenths, 4); // 81-84
    body += hex_field(v.magnet_hundredths, 4);   // 85-88
    body += dec_field(v.speed, 10, 2);           // 89-98
    body += dec_field(v.max_speed, 10, 2);       // 99-108
    body += dec_field(v.min_speed, 10, 2);       // 109-118
    body += dec_field(v.avg_speed, 10, 2);       // 119-128
    body += dec_field(v.power, 11, 3);           // 129-139
    body += dec_field(v.max_power, 11, 3);       // 140-150
    body += dec_field(v.min_power, 11, 3);       // 151-161
    body += dec_field(v.avg_power, 11, 3);       // 162-172
    body += dec_field(v.angle_from_trigger, 11, 3); // 173-183
    body += hex_field(v.limit_flags, 4);         // 184-187
    body += v.ext_kind;                          // 188
    body += dec_field(v.ext_actual, 10, 3);      // 189-198
    body += dec_field(v.ext_max, 10, 3);         // 199-208
    body += dec_field(v.ext_min, 10, 3);         // 209-218
    body += dec_field(v.ext_avg, 10, 3);         // 219-228
    // STX + body + 2 checksum characters + ETX = frame length.
    const int body_length = qBound(2, frame_length - 4, int(body.size()));
    // Cutting comes before the checksum, so a short record still verifies. A length of 83 leaves
    // 79 body characters, ending at column 80 after the digital outputs.
    return answer_frame(body.left(body_length));
}

QByteArray sample_frame(const Sample &s, int frame_length)
{
    QByteArray f;
    f += ACK;
    f += '0'; // 2: not read by the station
    switch (s.kind) {
    case Sample::idle: f += text_field("IDLE", 10); break;
    // An error text without its leading E gets one: "001" is sent as "E001", padded to the 10
    // columns of the torque it replaces.
    case Sample::error: f += text_field(s.error_text.startsWith('E') ? s.error_text : "E" + s.error_text, 10); break;
    case Sample::measuring: f += dec_field(s.torque, 10, 3); break;
    }
    f += dec_field(s.channel2, 10, 3);                   // 13-22
    f += dec_field(s.angle, 11, 2);                      // 23-33
    f += hex_field(s.interval_code, 1);                  // 34
    f += hex_field(s.flags, 2);                          // 35-36
    f += "0000";                                         // 37-40: not read
    f += hex_field(s.sequence, 4);                       // 41-44
    // There are just two forms: a length up to 45 gives the short one, and anything above gives
    // all 66 bytes.
    if (frame_length > short_sample_length) {
        f += s.speed_valid ? dec_field(s.speed, 10, 2) : text_field("--", 10); // 45-54
        f += dec_field(s.power, 11, 3);                  // 55-65
    }
    f += BS;
    return f;
}

QByteArray result_frame(const Result &r, int frame_length)
{
    QByteArray f;
    f += SO;
    f += 'A';
    f += dec_field(r.peak, 10, 3);         // 3-12
    f += dec_field(r.minimum, 10, 3);      // 13-22
    f += dec_field(r.average, 10, 3);      // 23-32
    f += dec_field(r.angle, 11, 2);        // 33-43
    f += hex_field(r.result_code, 4);      // 44-47
    f += text_field(r.serial, 12);         // 48-59
    f += dec_field(r.max_speed, 10, 2);    // 60-69
    f += dec_field(r.min_speed, 10, 2);    // 70-79
    f += dec_field(r.avg_speed, 10, 2);    // 80-89
    f += dec_field(r.max_power, 11, 3);    // 90-100
    f += dec_field(r.min_power, 11, 3);    // 101-111
    f += dec_field(r.avg_power, 11, 3);    // 112-122
    f += dec_field(r.clamping_angle, 11, 3); // 123-133
    f += dec_field(r.ext_max, 10, 3);      // 134-143
    f += dec_field(r.ext_min, 10, 3);      // 144-153
    f += dec_field(r.ext_avg, 10, 3);      // 154-163
    // Leaves room for SI: a length of 60 keeps 59 characters, through the serial number. The lower
    // bound of 2 keeps SO and 'A'.
    f.truncate(qBound(2, frame_length - 1, int(f.size())));
    f += SI;
    return f;
}

QByteArray display_frame(const QByteArray &text)
{
    return ENQ + text + BEL;
}

} // namespace sensor_sim
