#pragma once

#include <QByteArray>
#include <array>

// The external rotary encoder: its set-up frames and the decoding of its
// 56-byte position frames into a continuous angle in degrees. One turn is
// 5760 counts (16 per degree); whole turns are counted across the wrap in
// both directions, and the angle counts from the position at the last zeroing.
class AngleEncoder {
public:
    static constexpr int frame_length = 56;
    static constexpr int counts_per_turn = 5760;
    static constexpr int counts_per_degree = 16;

    // The seven frames sent at connect, in order, byte for byte.
    static const std::array<QByteArray, 7> &setup_frames();

    // Appends a received chunk (comport_angleReceiveCallBack).
    void receive(const QByteArray &chunk) { angle_inbuffer.append(chunk); }

    // Decodes every complete frame in the buffer. The angle follows the count
    // only while a tightening is under way (`triggered`); turns are counted
    // always. A frame whose end has not arrived yet stays in the buffer.
    void decode(bool triggered);

    // At connect: zero at the last count, angle 0.
    void zero_at_connect();
    // At an idle curve sample: the next tightening counts from here; the
    // shown angle keeps its last figure.
    void zero_idle();
    // At the answer to the reset command: as idle, and the angle becomes 0.
    void zero_reset();

    QByteArray angle_inbuffer;
    int a = 0;
    int last_a = 0;
    int angle_msb = 0;
    int angle_offset = 0;
    double external_angle_value = 0;
    // Frames decoded and frames skipped as garbled (for diagnostics and tests).
    int frames_decoded = 0;
    int frames_skipped = 0;
};
