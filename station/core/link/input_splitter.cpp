/*
 * Cuts a mixed byte stream into frames with a table that gives each byte its role and a scan that
 * remembers a single pending start. Completed frames go to the sink as views into the buffer,
 * which is why split_buffer removes the consumed bytes only after the scan has returned. An
 * unfinished frame stays in the buffer and is scanned again from its start byte on the next call.
 */
#include "core/link/input_splitter.h"

#include "core/link/frames.h"

#include <array>

namespace {
enum Kind : unsigned char { None = 0, Answer, Display, Sample, Result };
// Per byte: the frame kind it opens (low nibble) or closes (high nibble).
constexpr unsigned char opens(Kind k) { return k; }
// The kinds 1 to 4 fit in four bits: Sample is 3, so BS is stored as 0x30 and the scan gets 3 back
// by shifting right.
constexpr unsigned char closes(Kind k) { return static_cast<unsigned char>(k << 4); }

constexpr std::array<unsigned char, 256> byte_roles = [] {
    std::array<unsigned char, 256> t{};
    t[frame_byte::STX] = opens(Answer);
    t[frame_byte::ENQ] = opens(Display);
    t[frame_byte::ACK] = opens(Sample);
    t[frame_byte::SO] = opens(Result);
    t[frame_byte::ETX] = closes(Answer);
    t[frame_byte::BEL] = closes(Display);
    t[frame_byte::BS] = closes(Sample);
    t[frame_byte::SI] = closes(Result);
    return t;
}();
} // namespace

qsizetype split_frames(QByteArrayView buffer, FrameSink &sink)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.data());
    const qsizetype n = buffer.size();
    qsizetype consumed = 0;
    qsizetype start = -1; // one pending start: a start byte cancels the others
    Kind pending = None;
    int passes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char role = byte_roles[bytes[i]];
        if (role == 0)
            continue;
        if (role & 0x0F) {
            pending = Kind(role);
            start = i;
            continue;
        }
        const Kind closed = Kind(role >> 4);
        if (closed == Sample)
            sink.graph_sample_end();
        if (closed == pending) {
            const QByteArrayView frame = buffer.sliced(start, i - start + 1);
            switch (closed) {
            case Answer:
                sink.answer_frame(frame);
                break;
            case Display:
                sink.display_frame(frame);
                break;
            case Sample:
                sink.graph_sample_frame(frame);
                break;
            case Result:
                sink.result_frame(frame);
                break;
            case None:
                break;
            }
        }
        // Any end byte settles everything up to itself, matched or not. In STX "A" ETX ACK "B",
        // the scan consumes 3 bytes and leaves ACK "B" waiting.
        consumed = i + 1;
        pending = None;
        start = -1;
        // Counts ETX and BS bytes even when they complete no frame, so stray end bytes use up the
        // limit too.
        if ((closed == Answer || closed == Sample) && ++passes >= split_pass_limit)
            break;
    }
    return consumed;
}

qsizetype split_buffer(QByteArray &buffer, FrameSink &sink, qsizetype limit)
{
    const qsizetype consumed = split_frames(buffer, sink);
    if (consumed > 0)
        buffer.remove(0, consumed);
    qsizetype dropped = 0;
    // A negative limit switches the cap off. If the cut removes a pending start byte, the
    // remainder of that frame is discarded once its end byte arrives.
    if (limit >= 0 && buffer.size() > limit) {
        dropped = buffer.size() - limit;
        buffer.remove(0, dropped);
    }
    return dropped;
}
