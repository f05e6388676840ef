#pragma once

#include "core/platform/clock.h"

#include <QByteArray>
#include <QString>
#include <functional>

class SerialTransport;

// The two raw handshake frames of a serial connect; "00" stands where a
// queued command carries its checksum.
inline const QByteArray serial_probe_frame = QByteArrayLiteral("\x02SG00\x03");
inline const QByteArray serial_reset_frame = QByteArrayLiteral("\x02XX00\x03");

struct SerialConnectTimings {
    int probe_wait_ms = 1000;  // per probe
    int reset_settle_ms = 100; // after the reset frame, port still open
    int closed_ms = 900;       // port closed while the sensor restarts
    int reopen_limit_ms = 3000;
};

enum class SerialConnectResult {
    answered,     // a probe was answered; DTR raised
    reset,        // no answer: the sensor was reset and the port reopened
    not_possible, // the port did not reopen after the reset
    not_opened,   // the port could not be opened at all (see the transport's error_text())
};

// What the handshake needs from the station: `arm` runs before every probe
// (clears the answer flag); `answered` tells whether the probe's answer has
// come in through the normal input path. A handshake the station gives up
// is simply dropped: it takes no step of its own.
struct SerialConnectHooks {
    std::function<void()> arm;
    std::function<bool()> answered;
};

// Opens the sensor's port and makes sure a sensor listens: up to two probes,
// each given its time to be answered; without an answer the reset frame, a
// pause with the port still open, a pause with it closed, and reopen
// attempts until the port opens or the limit passes. A port that cannot be
// opened in the first place (no such device, no permission) ends the
// handshake at once: probing it would only look like a silent sensor.
//
// Nothing here sleeps: each step is a state whose time is measured on the
// given clock, and `tick` takes the next step once its time has come, so
// the window goes on painting and taking input meanwhile.
class SerialHandshake {
public:
    SerialHandshake(SerialTransport &port, QString path, SerialConnectHooks hooks, SerialConnectTimings timings = {},
                    const Clock &clock = steady_clock());

    // Opens the port, raises DTR and sends the first probe; finishes at once
    // with not_opened when the port does not open.
    void start();
    // Takes every step whose time has come.
    void tick();
    bool finished() const { return state_ == State::finished; }
    SerialConnectResult result() const { return result_; }

private:
    enum class State { idle, probing, reset_settling, port_closed, reopening, finished };

    void send_probe();
    void send_reset();
    void try_reopen();
    void finish(SerialConnectResult result);
    void enter(State state);
    int64_t elapsed() const { return clock_.now_ms() - state_since_; }

    SerialTransport &port_;
    const QString path_;
    const SerialConnectHooks hooks_;
    const SerialConnectTimings timings_;
    const Clock &clock_;
    State state_ = State::idle;
    int64_t state_since_ = 0;
    int probes_sent_ = 0;
    SerialConnectResult result_ = SerialConnectResult::not_possible;
};
