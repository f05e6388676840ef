#pragma once

#include "core/platform/clock.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

// Scanned codes are handled one at a time. A code's handling may stop to
// wait for its parameter file, which a timer of its own reads; a code
// scanned meanwhile waits its turn instead of mixing its part data into the
// first one's. Nothing here waits: the station's tick asks `wait_over` and
// then has `resume` run outside the tick.
class ScanQueue {
public:
    explicit ScanQueue(const Clock &clock = steady_clock()) : clock_(&clock) {}

    void set_clock(const Clock &clock) { clock_ = &clock; }

    // Runs `scan` now, or once the scans before it have finished.
    void run_in_turn(std::function<void()> scan);
    // For the running scan whose handling stops at its parameter file:
    // `rest` takes its remaining steps once `read` holds or `limit` has
    // passed; the scans behind it wait until then.
    void wait_for_parameter_file(std::function<void()> rest, std::function<bool()> read,
                                 std::chrono::milliseconds limit);

    bool waiting() const { return waiting_.has_value(); }
    // True once for a waiting scan whose file has been read or whose limit
    // has passed: the caller then arranges one `resume`.
    bool take_wait_over();
    // The waiting scan's remaining steps, then the scans queued behind it.
    void resume();
    size_t queued() const { return pending_.size(); }

private:
    struct Waiting {
        std::function<void()> rest;
        std::function<bool()> read;
        int64_t since_ms = 0;
        std::chrono::milliseconds limit{0};
        bool resume_arranged = false;
    };

    void run_pending();

    const Clock *clock_;
    std::deque<std::function<void()>> pending_;
    std::optional<Waiting> waiting_;
    bool running_ = false;
};
