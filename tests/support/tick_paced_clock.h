#pragma once

#include "core/platform/clock.h"
#include "core/station.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace brisvane_test {

// The station's clock for a test whose heartbeat runs faster than the
// program's: every tick moves it by the program's interval, so each wait of
// the station (an answer's time-out, a probe, a pause of the connect) lasts
// as many ticks as in the program, in a fraction of the real time. It never
// moves slower than real time either, so a wait still ends while the ticks
// stall (a modal dialog, a heartbeat that is stopped).
class TickPacedClock final : public Clock {
public:
    explicit TickPacedClock(const Station &station, int64_t ms_per_tick = 10)
        : station_(station), ms_per_tick_(ms_per_tick), ticks_seen_(station.ticks())
    {
        real_.start();
    }

    int64_t now_ms() const override
    {
        const int64_t real = real_.elapsed();
        const quint64 ticks = station_.ticks();
        now_ += std::max(real - real_seen_, int64_t(ticks - ticks_seen_) * ms_per_tick_);
        real_seen_ = real;
        ticks_seen_ = ticks;
        return now_;
    }

private:
    const Station &station_;
    const int64_t ms_per_tick_;
    QElapsedTimer real_;
    // Clock readings are const; catching up with the ticks is not a change
    // anyone can see.
    mutable int64_t now_ = 0;
    mutable int64_t real_seen_ = 0;
    mutable quint64 ticks_seen_;
};

// Real milliseconds between two ticks of a test's fast heartbeat.
inline constexpr int fast_tick_ms = 2;

// Puts a station's heartbeat on fast_tick_ms and the station on a
// TickPacedClock held here: hold it as long as the station ticks (declared
// before the window that holds the station).
class FastTicks {
public:
    explicit FastTicks(Station &station) : clock_(station)
    {
        station.set_clock(clock_);
        station.heartbeat().set_interval(fast_tick_ms);
    }

private:
    TickPacedClock clock_;
};

// Runs the station's ticks until `done`, moving its manual clock on by
// `step_ms` after each tick: seconds of the station's waits take a few ticks.
inline bool advance_until(const Station &station, ManualClock &clock, const std::function<bool()> &done,
                          int64_t step_ms = 50)
{
    quint64 seen = station.ticks();
    return wait_until(
        [&] {
            if (done())
                return true;
            if (station.ticks() != seen) {
                seen = station.ticks();
                clock.advance(step_ms);
            }
            return false;
        },
        std::chrono::seconds(30));
}

} // namespace brisvane_test
