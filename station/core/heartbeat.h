#pragma once

#include <QObject>
#include <QTimer>

// The station's 10 ms heartbeat. The timer's only job is to post
// WM_FIRE_TIMER to the receiver; all work happens in the receiver's handler,
// on the window thread, in posting order with socket input and operator input.
class Heartbeat : public QObject {
    Q_OBJECT
public:
    explicit Heartbeat(QObject *receiver, int message, int interval_ms = 10, QObject *parent = nullptr);
    void start();
    void stop();
    bool running() const { return timer_.isActive(); }

private:
    void fire();

    QObject *receiver_;
    int message_;
    QTimer timer_;
};
