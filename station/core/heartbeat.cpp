#include "core/heartbeat.h"

#include "core/platform/window_messages.h"

#include <QCoreApplication>

Heartbeat::Heartbeat(QObject *receiver, int message, int interval_ms, QObject *parent)
    : QObject(parent), receiver_(receiver), message_(message)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval_ms);
    connect(&timer_, &QTimer::timeout, this, &Heartbeat::fire);
}

void Heartbeat::start() { timer_.start(); }
void Heartbeat::stop() { timer_.stop(); }

void Heartbeat::fire()
{
    // Posted, never sent: a slow tick must not nest inside the timer.
    QCoreApplication::postEvent(receiver_, new WindowMessageEvent(message_));
}
