#pragma once

#include "core/platform/clock.h"
#include "core/link/command_ring.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class ByteTransport;

// What the link-state panel of the status bar shows.
enum class LinkState {
    Off,     // disconnected: empty, button face
    Polling, // last queued command was "RR": " ", green
    Busy,    // any other command queued: ">", yellow
    Retry,   // an answer timed out: "E", red
};
QString link_state_text(LinkState state);

// One command in flight: the transmitter takes a framed command from the
// ring, sends it, waits up to 1000 ms for any answer frame and resends on
// time-out. "WG" (firmware version) is given up after three sends; any other
// command drops the link after six. Time is read from an injected monotonic
// clock so that a change of the wall clock neither freezes nor drops the link.
class Transmitter {
public:
    static constexpr int64_t answer_timeout_ms = 1000;
    static constexpr int wg_max_sends = 3;
    static constexpr int max_sends = 6;

    explicit Transmitter(const Clock &clock) : clock_(&clock) {}
    void set_clock(const Clock &clock) { clock_ = &clock; }

    // Frames the text and queues it; sets the panel and clears
    // `transmit_queue_empty`. A full ring refuses it (counted in `ring.refused`).
    void add_cmd(QByteArrayView command_text);
    QByteArray get_cmd() { return ring.take(); }

    enum class Outcome { Nothing, Sent, Answered, TimedOut, LinkLost };
    // One tick of the transmitter while a sensor is connected. `lan` selects
    // whether a pending display frame is sent (LAN) or dropped (serial).
    // On LinkLost the caller disconnects and tells the operator.
    Outcome step(ByteTransport *transport, bool lan);

    // An answer frame (STX..ETX) was parsed: it ends the wait, whatever it says.
    void answer_received() { stxdataset_received = true; }

    // Connect: empty ring, idle, ready to take a fresh command.
    void reset_for_connect();
    // Disconnect: the transmitter stops where it is.
    void stop();

    CommandRing ring;
    bool transmit_queue_empty = true;
    QByteArray last_out_cmd;
    int64_t last_out_time = 0; // monotonic ms
    int last_out_error_count = 0;
    int timer_status = 0; // 0 idle, 10 waiting for an answer
    bool stxdataset_received = true;
    QByteArray disp_command;
    bool wg_failed = false;
    LinkState link_state = LinkState::Off;

private:
    bool last_out_is_wg() const;

    const Clock *clock_;
};
