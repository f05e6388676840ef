#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Receivers of the four frame kinds that share one byte stream. Every frame is
// handed on whole, from its start byte through its end byte. The view is only
// valid during the call. Kinds that nobody handles are ignored.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void answer_frame(QByteArrayView) {}      // STX .. ETX
    virtual void display_frame(QByteArrayView) {}     // ENQ .. BEL
    // At every BS byte, completed frame or not, before the sample is decoded
    // (the external angle encoder decodes its own stream at that moment).
    virtual void graph_sample_end() {}
    virtual void graph_sample_frame(QByteArrayView) {} // ACK .. BS
    virtual void result_frame(QByteArrayView) {}       // SO .. SI
};

// Answer frames and graph samples handled per call; display frames and
// result datasets are not counted. The rest waits for the next tick.
constexpr int split_pass_limit = 31;

// Cuts every complete frame out of `buffer`, in the order of their end
// bytes, and hands it to `sink`. Bytes that cannot belong to a frame (in front
// of a completed frame's start, or up to an end byte without a pending start
// of its own kind) are dropped. Returns how many bytes from the front are
// consumed; the caller keeps the rest. One forward scan, never restarted from
// the front.
qsizetype split_frames(QByteArrayView buffer, FrameSink &sink);

// Upper bound of a receive buffer. A peer that floods the station, or frames
// that never close, must not make the buffer grow without limit.
constexpr qsizetype receive_buffer_limit = qsizetype(1) << 20;

// Splits `buffer` in place: the consumed bytes are removed (cheap: the front
// is released without moving the rest) and, when the rest exceeds `limit`,
// its oldest bytes are dropped. Returns the number of bytes dropped for the
// limit, so that the caller can tell the operator.
qsizetype split_buffer(QByteArray &buffer, FrameSink &sink, qsizetype limit = receive_buffer_limit);
