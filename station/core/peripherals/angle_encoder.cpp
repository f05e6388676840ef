#include "core/peripherals/angle_encoder.h"

namespace {

QByteArray bytes_of(std::initializer_list<unsigned char> list)
{
    QByteArray b;
    for (unsigned char c : list)
        b.append(char(c));
    return b;
}

const QByteArray frame_header = bytes_of({0xAA, 0x38});

// Counts that mark a wrap: from the last 1000 counts of a turn to its first
// 1000 is a forward wrap, the reverse a backward one.
constexpr int wrap_high = 4760;
constexpr int wrap_low = 1000;

} // namespace

const std::array<QByteArray, 7> &AngleEncoder::setup_frames()
{
    static const std::array<QByteArray, 7> frames{
        bytes_of({0xAA, 0x13, 0x01, 0x16, 0x02, 0x00, 0x01, 0x00, 0x00, 0x28, 0x07, 0x00, 0x01, 0x01, 0x00, 0x00,
                  0x00, 0x0D, 0x0A}),
        bytes_of({0xAA, 0x13, 0x01, 0x16, 0x02, 0x00, 0x01, 0x00, 0x00, 0x28, 0x3D, 0x00, 0x01, 0x01, 0x00, 0x01,
                  0x1C, 0x0D, 0x0A}),
        bytes_of({0xAA, 0x06, 0x06, 0x00, 0x0D, 0x0A}),
        bytes_of({0xAA, 0x13, 0x01, 0x16, 0x02, 0x00, 0x01, 0x00, 0x00, 0x28, 0x07, 0x00, 0x01, 0x01, 0x00, 0x00,
                  0x00, 0x0D, 0x0A}),
        bytes_of({0xAA, 0x0A, 0x03, 0x01, 0x01, 0x00, 0x0A, 0x02, 0x0D, 0x0A}),
        bytes_of({0xAA, 0x15, 0x04, 0x01, 0x0E, 0x00, 0x00, 0x00, 0x28, 0x00, 0x0A, 0x02, 0x08, 0x30, 0x00, 0x00,
                  0x01, 0x07, 0x00, 0x0D, 0x0A}),
        bytes_of({0xAA, 0x06, 0x06, 0xFF, 0x0D, 0x0A}),
    };
    return frames;
}

void AngleEncoder::decode(bool triggered)
{
    // Frames are found by their header and length: the position bytes are
    // binary and may hold CR LF themselves, and at 9600 baud a frame usually
    // arrives in several chunks, so an unfinished frame waits for its rest.
    qsizetype pos = 0;
    const qsizetype size = angle_inbuffer.size();
    const char *data = angle_inbuffer.constData();
    for (;;) {
        const qsizetype start = angle_inbuffer.indexOf(frame_header, pos);
        if (start < 0) {
            // Keep a trailing AA: it may be the first half of the next header.
            pos = (size > pos && uint8_t(data[size - 1]) == 0xAA) ? size - 1 : size;
            break;
        }
        pos = start;
        if (size - start < frame_length)
            break;
        const auto *f = reinterpret_cast<const uint8_t *>(data + start);
        if (f[54] != 0x0D || f[55] != 0x0A) {
            // Not a frame after all (a header pattern inside other bytes, or a
            // frame with bytes lost): look for the next header after this one.
            ++frames_skipped;
            pos = start + 1;
            continue;
        }
        a = f[24] * 256 + f[23];
        if (a > 32768)
            a -= 65536;
        if (last_a > wrap_high && a < wrap_low)
            angle_msb += counts_per_turn;
        if (last_a < wrap_low && a > wrap_high)
            angle_msb -= counts_per_turn;
        last_a = a;
        if (triggered)
            external_angle_value = double(angle_msb + a - angle_offset) / counts_per_degree;
        ++frames_decoded;
        pos = start + frame_length;
    }
    angle_inbuffer.remove(0, pos);
}

void AngleEncoder::zero_at_connect()
{
    last_a = a;
    angle_msb = 0;
    angle_offset = a;
    external_angle_value = 0;
}

void AngleEncoder::zero_idle()
{
    angle_offset = a;
    angle_msb = 0;
    last_a = a;
}

void AngleEncoder::zero_reset()
{
    zero_idle();
    external_angle_value = 0;
}
