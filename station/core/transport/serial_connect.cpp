#include "core/transport/serial_connect.h"

#include "core/platform/clock.h"
#include "core/platform/pumped_wait.h"
#include "core/transport/serial_transport.h"

#include <QThread>

SerialConnectResult connect_serial_sensor(SerialTransport &port, const QString &path, const std::function<void()> &arm,
                                          const std::function<bool()> &answered, const SerialConnectTimings &t,
                                          const std::function<bool()> &abandoned)
{
    const auto given_up = [&] { return abandoned && abandoned(); };
    port.open(path);
    port.raise_dtr();
    for (int probe = 0; probe < 2; ++probe) {
        if (arm)
            arm();
        port.send(serial_probe_frame);
        const bool done = pumped_wait(PumpedWait{std::chrono::milliseconds(1), std::chrono::milliseconds(t.probe_wait_ms)},
                                      [&] { return answered() || given_up(); });
        if (given_up())
            return SerialConnectResult::not_possible;
        if (done)
            return SerialConnectResult::answered;
    }
    // The sensor restarts on the reset frame and drops off the bus for a
    // moment; nothing is pumped meanwhile, as nothing can arrive.
    port.send(serial_reset_frame);
    QThread::msleep(static_cast<unsigned long>(t.reset_settle_ms));
    port.close();
    QThread::msleep(static_cast<unsigned long>(t.closed_ms));
    const int64_t start = steady_clock().now_ms();
    for (;;) {
        if (port.open(path))
            return SerialConnectResult::reset; // DTR stays low after a reset
        if (steady_clock().now_ms() - start > t.reopen_limit_ms)
            return SerialConnectResult::not_possible;
        // The device node comes back when the USB stack re-enumerates; a
        // short pause keeps the retry loop off the CPU meanwhile.
        QThread::msleep(1);
    }
}
