#pragma once

#include <QElapsedTimer>
#include <cstdint>

// Time source for every time-out of the station. Time-outs are measured on a
// monotonic clock so that a change of the wall clock neither freezes nor drops
// the link; tests inject a ManualClock to step time deterministically.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t now_ms() const = 0;
};

class SteadyClock final : public Clock {
public:
    SteadyClock() { timer_.start(); }
    int64_t now_ms() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

class ManualClock final : public Clock {
public:
    int64_t now_ms() const override { return now_; }
    void advance(int64_t ms) { now_ += ms; }
    void set(int64_t ms) { now_ = ms; }

private:
    int64_t now_ = 0;
};

// The process-wide monotonic clock.
const Clock &steady_clock();
