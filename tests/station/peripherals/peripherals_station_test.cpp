// The station connecting the way an operator does, with a simulated sensor
// and simulated peripherals: the connect opens the scanner, tool-controller
// and encoder ports in their places, the disconnect closes them.
#include "core/platform/com_port_aliases.h"
#include "app/main_window.h"
#include "core/comport/com_port.h"
#include "core/peripherals/barcode_scanner.h"
#include "core/peripherals/station_peripherals.h"
#include "core/settings/station_settings.h"
#include "core/station.h"
#include "sensor_sim.h"
#include "sim_peripherals.h"
#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

using PeripheralsStation = brisvane_test::StationWithSim;

TEST_F(PeripheralsStation, ConnectOpensThePeripheralsAndDisconnectClosesThem)
{
    make_sim(on_pty());
    sim->model().calib[4].value = 0; // a sensor without its own angle encoder
    start_station();
    ASSERT_FALSE(HasFatalFailure());

    SimBarcodeScanner scanner;
    SimAngleEncoder encoder;
    SimToolController controller;
    ASSERT_TRUE(scanner.open() && encoder.open() && controller.open_com());
    ComPortAliases::station().assign(31, scanner.pty.slave_path());
    ComPortAliases::station().assign(32, encoder.pty.slave_path());
    ComPortAliases::station().assign(33, controller.pty.slave_path());

    window->settings.barcode_enable = true;
    window->settings.barcode_port = 31;
    window->settings.bc_parameter = false;
    window->settings.external_angle = true;
    window->settings.angle_port = 32;
    window->settings.ivrel = true;
    window->settings.ivrel_connection = 0;
    window->settings.ivrel_port = 33;

    window->BtnConnectClick();
    // Scanner and tool controller open before the link.
    EXPECT_TRUE(window->comport_barcode->IsOpen());
    EXPECT_TRUE(window->ComPort_ivrel->IsOpen());
    ASSERT_TRUE(wait_until([&] { return window->timer1_enabled; }, 60s));
    // The encoder opens after the connect sequence, with its seven frames.
    EXPECT_FALSE(window->comport_angle->IsOpen()) << "calibration parameter 4 is not read yet";
    ASSERT_TRUE(wait_until([&] { return window->comport_angle->IsOpen(); }, 60s));
    EXPECT_FALSE(window->link.sequence_running());
    ASSERT_TRUE(wait_until([&] { return encoder.pty.received().size() >= 82; }, 30s));
    EXPECT_EQ(encoder.pty.received().left(3).toHex(), "aa1301");
    EXPECT_TRUE(window->external_angle_in_use());

    scanner.scan("4711");
    ASSERT_TRUE(wait_until([&] { return window->scan_code == "4711"; }, 30s));
    EXPECT_EQ(window->findChild<QLineEdit *>("ed_result_partno")->text(), "4711");

    window->BtnDisconnectClick();
    EXPECT_FALSE(window->comport_barcode->IsOpen());
    EXPECT_FALSE(window->comport_angle->IsOpen());
    EXPECT_FALSE(window->ComPort_ivrel->IsOpen());
}

TEST_F(PeripheralsStation, EncoderAngleMovesTheRecordedCurve)
{
    make_sim(on_pty());
    sim->model().calib[4].value = 0; // the angle comes from the external encoder
    start_station();
    ASSERT_FALSE(HasFatalFailure());
    SimAngleEncoder encoder;
    ASSERT_TRUE(encoder.open());
    ComPortAliases::station().assign(32, encoder.pty.slave_path());

    choose_serial();
    window->settings.external_angle = true;
    window->settings.angle_port = 32;
    window->settings.auto_graph = 1;
    window->findChild<QPushButton *>("BtnConnect")->click();
    ASSERT_TRUE(wait_until([&] { return window->comport_angle->IsOpen(); }, 60s));
    ASSERT_TRUE(wait_until([&] { return window->recording_started(); }, 30s));

    sensor_sim::TighteningPlan plan;
    plan.samples = 1000; // one second
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return window->recorder.triggered; }, 30s));
    // The encoder turns while the tool runs: 16 counts a degree.
    for (int count = 0; sim->tightening() && count < 16 * 360; count += 16) {
        encoder.send_counts({count});
        wait_until([] { return false; }, 10ms);
    }
    ASSERT_TRUE(wait_until([&] { return !window->recorder.triggered; }, 30s));
    const ChartSeries &over_angle = window->curve_chart.series(1);
    ASSERT_GT(over_angle.count(), 100u);
    EXPECT_GT(over_angle.max_x(), 10.0);
    EXPECT_EQ(over_angle.x(0), 0.0); // counted from the curve's start
    window->BtnDisconnectClick(); // while the encoder's port is still there
}

// The same road without a window: the station opens the peripherals with
// its connect and closes them with its disconnect; a scanned line takes its
// turn as the station's signal.
TEST(PeripheralsHeadless, TheStationsConnectOpensThePeripheralsAndItsDisconnectClosesThem)
{
    sensor_sim::SimOptions options;
    options.pty = true;
    sensor_sim::SensorSim sim(options);
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    sim.model().calib[4].value = 0; // a sensor without its own angle encoder

    SimBarcodeScanner scanner;
    SimAngleEncoder encoder;
    SimToolController controller;
    ASSERT_TRUE(scanner.open() && encoder.open() && controller.open_com());
    ComPortAliases::station().assign(41, scanner.pty.slave_path());
    ComPortAliases::station().assign(42, encoder.pty.slave_path());
    ComPortAliases::station().assign(43, controller.pty.slave_path());

    StationSettings settings;
    settings.barcode_enable = true;
    settings.barcode_port = 41;
    settings.external_angle = true;
    settings.angle_port = 42;
    settings.ivrel = true;
    settings.ivrel_connection = 0;
    settings.ivrel_port = 43;
    Station station(settings);
    StationPeripherals &peripherals = station.peripherals();
    QSignalSpy lines(&peripherals, &StationPeripherals::scanned_line);
    station.heartbeat().start();

    station.start_connect(sim.pty_path());
    // Scanner and tool controller open before the link.
    EXPECT_TRUE(peripherals.comport_barcode->IsOpen());
    EXPECT_TRUE(peripherals.ComPort_ivrel->IsOpen());
    ASSERT_TRUE(wait_until([&] { return station.timer1_enabled; }, 60s));
    // The encoder opens after the connect sequence, with its set-up frames.
    ASSERT_TRUE(wait_until([&] { return peripherals.comport_angle->IsOpen(); }, 60s));
    EXPECT_FALSE(station.link.sequence_running());
    ASSERT_TRUE(wait_until([&] { return encoder.pty.received().size() >= 82; }, 30s));
    EXPECT_EQ(encoder.pty.received().left(3).toHex(), "aa1301");

    scanner.scan("4711");
    ASSERT_TRUE(wait_until([&] { return lines.count() == 1; }, 30s));
    EXPECT_EQ(scanned_code_from_line(lines.at(0).at(0).toByteArray()), "4711");

    station.heartbeat().stop();
    station.disconnect_sensor();
    EXPECT_FALSE(peripherals.comport_barcode->IsOpen());
    EXPECT_FALSE(peripherals.comport_angle->IsOpen());
    EXPECT_FALSE(peripherals.ComPort_ivrel->IsOpen());
}

} // namespace
