#include "core/boot_ticker.h"

#include "core/boot_messages.h"

#include <QCoreApplication>

BootTicker::BootTicker(QObject *receiver, int interval_ms, QObject *parent) : QObject(parent), receiver_(receiver)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval_ms);
    connect(&timer_, &QTimer::timeout, this, &BootTicker::fire);
}

void BootTicker::fire()
{
    // Posted, never sent: a slow handler must not nest inside the timer.
    QCoreApplication::postEvent(receiver_, new boot_messages::MessageEvent(boot_messages::WM_TIMER_TICK));
}
