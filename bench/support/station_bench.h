#pragma once

// What the station benches share: the event loop run for a while or until a
// condition, the station connected to the simulated sensor over its
// pseudo-terminal, and a main that keeps the station's files out of the
// user's folders.
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "app/station_windows.h"
#include "support/simulated_usb_sensor.h"
#include "support/windowed_bench_main.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace station_bench {

// Runs the event loop (sleeping while there is nothing to do) for `ms`.
inline void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool run_events_until(const std::function<bool()> &done, int limit_ms)
{
    QDeadlineTimer deadline(limit_ms);
    while (!done() && !deadline.hasExpired())
        run_events_for(10);
    return done();
}

// The station's window with the station's other windows and its tick,
// connecting the way an operator does to the simulated sensor presented as
// a USB sensor on `pty_path`.
class StationOnPty {
public:
    explicit StationOnPty(const QString &pty_path, bool shown = false)
    {
        Messages.assign_defaults();
        brisvane_test::present_as_usb_sensor(pty_path);
        window_ = std::make_unique<TForm1>();
        Form1 = window_.get();
        create_station_windows();
        if (shown)
            window_->show(); // drawn, as on the operator's screen
        window_->heartbeat().start();
    }
    ~StationOnPty()
    {
        window_->BtnDisconnectClick();
        destroy_station_windows();
        Form1 = nullptr;
        window_.reset();
        qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    }
    StationOnPty(const StationOnPty &) = delete;
    StationOnPty &operator=(const StationOnPty &) = delete;

    // Connects and waits for the connect sequence to identify the sensor;
    // false when it did not within 15 s.
    bool connect()
    {
        window_->settings.connect_type = ConnectType::usb;
        window_->settings.connect_usb_serial = "SIM000000001";
        window_->BtnConnectClick();
        return run_events_until([&] { return window_->timer2_enabled && !window_->link.sequence_running(); }, 15000);
    }
    TForm1 &window() { return *window_; }

private:
    std::unique_ptr<TForm1> window_;
};

} // namespace station_bench
