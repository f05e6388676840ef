#pragma once

#include <QElapsedTimer>
#include <cstdint>

// Time source of the boot loader's waits and time-outs. The run measures on a
// monotonic clock (a change of the wall clock must not stretch or cut a wait);
// tests inject a ManualBootClock to step time without sleeping.
class BootClock {
public:
    virtual ~BootClock() = default;
    virtual int64_t now_ms() const = 0;
};

class SteadyBootClock final : public BootClock {
public:
    SteadyBootClock() { timer_.start(); }
    int64_t now_ms() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

class ManualBootClock final : public BootClock {
public:
    int64_t now_ms() const override { return now_; }
    void advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_ = 0;
};
