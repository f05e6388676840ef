/*
 * Runs one search as a small state machine over LanDiscovery: start() sends the first request,
 * advance() repeats it and moves through the addresses, then waits for replies and hands the
 * sorted list to finish(). The counter run_ changes at each start and cancel, so an outcome queued
 * for an earlier run is ignored.
 */
#include "parameters/lan_discovery_run.h"

LanDiscoveryRun::LanDiscoveryRun(QObject *parent) : QObject(parent) {}

bool LanDiscoveryRun::start(const LanDiscovery::Endpoints &endpoints, int wait_ms)
{
    if (running())
        return false;
    ++run_;
    wait_ms_ = wait_ms;
    warning_.clear();
    QString error;
    if (!discovery_.open(endpoints, &error, &warning_)) {
        // Told after this call, like every other outcome.
        state_ = State::collecting;
        // Until this queued call runs, the state stays at collecting, so running() is true and a
        // second start() is refused. advance() cannot end the run meanwhile, because the reply
        // port is 0.
        QMetaObject::invokeMethod(
            this,
            [this, error, run = run_] {
                if (run == run_) // not cancelled meanwhile
                    finish({error, warning_, {}});
            },
            Qt::QueuedConnection);
        return true;
    }
    addresses_ = discovery_.station_addresses();
    next_address_ = 0;
    since_ms_ = clock_->now_ms();
    if (addresses_.isEmpty()) {
        state_ = State::collecting;
        return true;
    }
    discovery_.send_request(addresses_.front());
    state_ = State::repeating;
    return true;
}

void LanDiscoveryRun::advance()
{
    const int64_t now = clock_->now_ms();
    // With two addresses, A goes out at 0 ms, A again and B at 100 ms, B again at 200 ms; wait_ms_
    // counts from that last send.
    if (state_ == State::repeating && now - since_ms_ >= repeat_after_ms) {
        // The second copy of this address's request, then the next address.
        discovery_.send_request(addresses_.at(next_address_));
        since_ms_ = now;
        if (++next_address_ < addresses_.size()) {
            discovery_.send_request(addresses_.at(next_address_));
        } else {
            state_ = State::collecting;
        }
        return;
    }
    if (state_ == State::collecting && discovery_.bound_reply_port() != 0 && now - since_ms_ > wait_ms_) {
        discovery_.OnUDPReceive(); // replies not yet taken in
        finish({QString(), warning_, sorted_unique_sensors(discovery_.found_sensors())});
    }
}

void LanDiscoveryRun::cancel()
{
    ++run_;
    discovery_.close();
    state_ = State::idle;
}

void LanDiscoveryRun::finish(Outcome outcome)
{
    // Sockets are closed and the state is idle before the signal, so a receiver may start the next
    // search from its slot.
    discovery_.close();
    state_ = State::idle;
    emit finished(outcome);
}
