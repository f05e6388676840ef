#pragma once

#include <QObject>
#include <QTimer>

// The station's 10 ms heartbeat. The timer's only job is to post
// WM_FIRE_TIMER to the receiver; all work happens in the receiver's handler,
// on the window thread, in posting order with socket input and operator input.
// The interval can be set: a test whose station reads a clock that moves
// with the ticks runs the same ticks in less real time.
class Heartbeat : public QObject {
    Q_OBJECT
public:
    explicit Heartbeat(QObject *receiver, int message, int interval_ms = 10, QObject *parent = nullptr);
    void start();
    void stop();
    // Takes effect at once; a running heartbeat goes on at the new pace.
    void set_interval(int interval_ms) { timer_.setInterval(interval_ms); }
    bool running() const { return timer_.isActive(); }

private:
    void fire();

    QObject *receiver_;
    int message_;
    QTimer timer_;
};
