#pragma once

class QDialog;

// The 10 ms tick must never wait for the operator: a modal dialog (a nested
// event loop) inside it stops the receive part while the poll and the
// transmitter go on, and after six unanswered sends the link is reported
// lost. The station's tick holds a TickScope for its whole run; exec_modal
// (core/ui/tick_scope.h), the one way the station runs a modal dialog,
// refuses inside it.
class TickScope {
public:
    TickScope() { ++depth_; }
    ~TickScope() { --depth_; }
    TickScope(const TickScope &) = delete;
    TickScope &operator=(const TickScope &) = delete;

    static bool active() { return depth_ > 0; }
    // Modal dialogs refused because a tick was running (a fault of the caller).
    static int refused_dialogs() { return refused_; }
    // Pumped waits refused for the same reason (see pumped_wait).
    static int refused_waits() { return refused_waits_; }
    static void refuse_wait() { ++refused_waits_; }

private:
    friend int exec_modal(QDialog &dialog);
    static inline int depth_ = 0;
    static inline int refused_ = 0;
    static inline int refused_waits_ = 0;
};
