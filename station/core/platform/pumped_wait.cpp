/*
 * Holds a caller while the event loop keeps running, by alternating short sleeps with event
 * processing. The condition is checked before the limits, so a result that arrives in the last
 * pass still counts as success.
 */
#include "core/platform/pumped_wait.h"

#include "core/platform/clock.h"
#include "core/platform/tick_scope.h"

#include <QCoreApplication>
#include <QThread>

void pump_events_once(std::chrono::milliseconds step)
{
    if (step.count() > 0)
        QThread::msleep(static_cast<unsigned long>(step.count()));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool pumped_wait(const PumpedWait &how, const std::function<bool()> &done, std::optional<int> max_passes)
{
    if (TickScope::active()) {
        Q_ASSERT_X(false, "pumped_wait", "called inside the station's tick");
        TickScope::refuse_wait();
        return done();
    }
    const int64_t start = steady_clock().now_ms();
    int passes = 0;
    while (!done()) {
        if (how.limit && steady_clock().now_ms() - start >= how.limit->count())
            return false;
        // With max_passes 0 and done() false, this returns before any sleep or event.
        if (max_passes && passes >= *max_passes)
            return false;
        // Here the sleep ends the pass, so events arriving during it wait until done() has been
        // checked again.
        if (how.events_first) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (how.step.count() > 0)
                QThread::msleep(static_cast<unsigned long>(how.step.count()));
        } else {
            pump_events_once(how.step);
        }
        ++passes;
    }
    return true;
}
