#include "core/transport/serial_connect.h"

#include "core/transport/serial_transport.h"

SerialHandshake::SerialHandshake(SerialTransport &port, QString path, SerialConnectHooks hooks,
                                 SerialConnectTimings timings, const Clock &clock)
    : port_(port), path_(std::move(path)), hooks_(std::move(hooks)), timings_(timings), clock_(clock)
{
}

void SerialHandshake::enter(State state)
{
    state_ = state;
    state_since_ = clock_.now_ms();
}

void SerialHandshake::start()
{
    if (!port_.open(path_)) {
        finish(SerialConnectResult::not_opened);
        return;
    }
    port_.raise_dtr();
    send_probe();
}

void SerialHandshake::send_probe()
{
    if (hooks_.arm)
        hooks_.arm();
    port_.send(serial_probe_frame);
    ++probes_sent_;
    enter(State::probing);
}

void SerialHandshake::send_reset()
{
    // The sensor restarts on the reset frame and drops off the bus for a
    // moment.
    port_.send(serial_reset_frame);
    enter(State::reset_settling);
}

void SerialHandshake::try_reopen()
{
    if (port_.open(path_))
        finish(SerialConnectResult::reset); // DTR stays low after a reset
    else if (elapsed() > timings_.reopen_limit_ms)
        finish(SerialConnectResult::not_possible);
}

void SerialHandshake::finish(SerialConnectResult result)
{
    result_ = result;
    enter(State::finished);
}

void SerialHandshake::tick()
{
    if (state_ == State::idle || state_ == State::finished)
        return;
    switch (state_) {
    case State::probing:
        if (hooks_.answered())
            finish(SerialConnectResult::answered);
        else if (elapsed() >= timings_.probe_wait_ms && probes_sent_ < 2)
            send_probe();
        else if (elapsed() >= timings_.probe_wait_ms)
            send_reset();
        return;
    case State::reset_settling:
        if (elapsed() >= timings_.reset_settle_ms) {
            port_.close();
            enter(State::port_closed);
        }
        return;
    case State::port_closed:
        if (elapsed() >= timings_.closed_ms) {
            // The device node comes back when the USB stack re-enumerates;
            // the first attempt is made at once, later ones on each tick.
            enter(State::reopening);
            try_reopen();
        }
        return;
    case State::reopening:
        try_reopen();
        return;
    case State::idle:
    case State::finished:
        return;
    }
}
