#pragma once

#include <chrono>
#include <functional>
#include <optional>

// The station's one waiting pattern: sleep a short step, let the event loop
// run every pending event (ticks, socket input, operator input), repeat until
// `done` holds or the limit passes. Because the loop runs, the 10 ms tick keeps
// reading and parsing while a caller waits; the tick's guards keep a nested
// tick out of the step that is already active higher up the stack.
struct PumpedWait {
    std::chrono::milliseconds step{1};
    std::optional<std::chrono::milliseconds> limit; // none: wait until done
    bool events_first = false;                      // pump before sleeping
};

// Never inside the station's tick: a wait there runs nested ticks and the
// operator's input in the middle of a step. Called there anyway (a fault of
// the caller), it asserts in a debug build and otherwise waits for nothing:
// it returns `done()` at once and counts the refusal (TickScope).
// True when `done` held, false when the limit passed first. `done` is checked
// before the first step. With `max_passes`, the wait also ends after that many
// passes (some callers count passes rather than time).
bool pumped_wait(const PumpedWait &how, const std::function<bool()> &done,
                 std::optional<int> max_passes = std::nullopt);

// Sleep one step and run pending events once.
void pump_events_once(std::chrono::milliseconds step);
