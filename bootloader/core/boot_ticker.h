#pragma once

#include <QObject>
#include <QTimer>

// The run's tick (10 ms while it talks to the device, slower while it waits). Like a multimedia-timer callback it only posts
// WM_TIMER_TICK to the receiver; the receive pump and every time-out check run
// in the receiver's handler, in order with the other events of the window thread.
class BootTicker : public QObject {
    Q_OBJECT
public:
    explicit BootTicker(QObject *receiver, int interval_ms = 10, QObject *parent = nullptr);
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    bool running() const { return timer_.isActive(); }
    int interval_ms() const { return timer_.interval(); }
    // Takes effect at once (a running tick restarts with the new interval).
    void set_interval(int interval_ms) { timer_.setInterval(interval_ms); }

private:
    void fire();

    QObject *receiver_;
    QTimer timer_;
};
