#pragma once

#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "app/station_windows.h"
#include "sensor_sim.h"
#include "support/loopback_lan.h"
#include "support/simulated_usb_sensor.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>

namespace brisvane_test {

// The station's window with its tick running and the simulated sensor in
// this process, connected the way an operator connects: the simulator's
// pseudo-terminal presented as a USB sensor, or its loopback TCP port.
class StationWithSim : public ::testing::Test {
protected:
    // Makes the simulator without starting it, so a test can set up its
    // model (parameters, calibration) first.
    void make_sim(const sensor_sim::SimOptions &options)
    {
        sim = std::make_unique<sensor_sim::SensorSim>(options);
    }
    // Starts the simulator made by make_sim, then the window with the
    // station's other windows, and its tick. Check HasFatalFailure() after.
    void start_station()
    {
        start_sim();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        open_window();
        window->heartbeat().start();
    }
    // Starts with the window shown: its first show reads the settings,
    // opens the results database and starts the tick, as at program start.
    void start_station_shown(const sensor_sim::SimOptions &options)
    {
        make_sim(options);
        start_sim();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        open_window();
        window->show();
    }
    // Closes the station as the operator does (the close box: disconnect,
    // settings stored); the simulator stays for reopen_station.
    void close_station()
    {
        window->close();
        close_window();
    }
    // Starts the station again after close_station, shown.
    void reopen_station()
    {
        open_window();
        window->show();
    }
    // Called on every new window before it starts: a test sets its clock or
    // timing here, so they hold again after a restart.
    virtual void prepare_window() {}
    // Every window's heartbeat ticks fast, on a station clock that moves
    // the program's 10 ms with each tick (FastTicks): the station goes
    // through the same ticks as in the program, in a fraction of the time.
    // A test whose point is real time (the station keeping up with the
    // sensor's streams, a line that must stay quiet for a while) sets
    // real_time before the station starts: the program's heartbeat and
    // clock.
    bool real_time = false;
    void start_station(const sensor_sim::SimOptions &options)
    {
        make_sim(options);
        start_station();
    }
    static sensor_sim::SimOptions on_pty()
    {
        sensor_sim::SimOptions o;
        o.pty = true;
        return o;
    }
    static sensor_sim::SimOptions on_tcp()
    {
        sensor_sim::SimOptions o;
        o.tcp_port = 0; // any free port, read back from the simulator
        return o;
    }
    // The settings of a connect over the pty / over TCP, in the window's
    // own fields.
    void choose_serial()
    {
        window->settings.connect_type = ConnectType::usb;
        window->settings.connect_usb_serial = "SIM000000001";
    }
    void choose_lan() { brisvane_test::choose_loopback_lan(window->settings, sim->tcp_port()); }
    // Connect over the pty / over TCP and wait until the connect sequence
    // has identified the sensor.
    void connect_serial()
    {
        choose_serial();
        click_connect();
        ASSERT_TRUE(wait_until([&] { return identified(); }, std::chrono::milliseconds(60000)));
    }
    void connect_lan()
    {
        choose_lan();
        click_connect();
        ASSERT_TRUE(wait_until([&] { return identified(); }, std::chrono::milliseconds(60000)));
    }
    void click_connect() { window->findChild<QPushButton *>(QStringLiteral("BtnConnect"))->click(); }
    // The sequence finished and the actions after it (some run after the
    // tick) are done.
    bool identified() const
    {
        return window->timer2_enabled && !window->link.sequence_running() && !window->after_connecting_pending();
    }

    void TearDown() override
    {
        if (window)
            window->BtnDisconnectClick();
        close_window();
        sim.reset();
        qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    }

private:
    // Declared before the window, whose station reads its clock.
    std::unique_ptr<FastTicks> fast_ticks_;

protected:
    std::unique_ptr<sensor_sim::SensorSim> sim;
    std::unique_ptr<TForm1> window;

private:
    // Starts the simulator made by make_sim; its pty stands as a USB sensor.
    void start_sim()
    {
        Messages.assign_defaults();
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        if (!sim->pty_path().isEmpty())
            present_as_usb_sensor(sim->pty_path());
    }
    void open_window()
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        if (!real_time)
            fast_ticks_ = std::make_unique<FastTicks>(window->station());
        prepare_window();
        create_station_windows();
    }
    void close_window()
    {
        destroy_station_windows();
        Form1 = nullptr;
        window.reset();
        fast_ticks_.reset();
    }
};

} // namespace brisvane_test
