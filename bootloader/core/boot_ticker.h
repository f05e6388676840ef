#pragma once

#include <QObject>
#include <QTimer>

// The 10 ms tick. Like a multimedia-timer callback it only posts
// WM_TIMER_TICK to the receiver; the receive pump and every time-out check run
// in the receiver's handler, in order with the other events of the window thread.
class BootTicker : public QObject {
    Q_OBJECT
public:
    explicit BootTicker(QObject *receiver, int interval_ms = 10, QObject *parent = nullptr);
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    bool running() const { return timer_.isActive(); }

private:
    void fire();

    QObject *receiver_;
    QTimer timer_;
};
