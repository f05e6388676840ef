// The station without any window: connected to the simulated sensor over
// its pseudo-terminal or its TCP port, the station's own tick identifies the
// sensor and polls it, and every time-out of the link runs on the station's
// clock.
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/station.h"

#include "sensor_sim.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

class StationHeadless : public ::testing::Test {
protected:
    void SetUp() override
    {
        sensor_sim::SimOptions options;
        options.pty = true;
        options.tcp_port = 0; // any free port
        sim = std::make_unique<sensor_sim::SensorSim>(options);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        clock.set(1'000'000);
        station.set_clock(clock);
    }

    void TearDown() override
    {
        station.heartbeat().stop();
        station.close_transports();
        station.link_disconnected();
    }

    // The model's part of the connect command over the serial line, in the
    // order the connect command takes it; the heartbeat drives the tick,
    // which reads the handshake's answer.
    bool connect_serial()
    {
        station.heartbeat().start();
        station.link_connecting();
        if (!station.open_serial_link(sim->pty_path(), {}))
            return false;
        station.enable_transmitter();
        station.link_connected();
        station.enable_poll();
        return true;
    }

    // The same over the LAN command connection; the command answers come to
    // the station as socket messages.
    bool connect_lan()
    {
        settings.connect_type = ConnectType::lan;
        settings.ip1 = 127;
        settings.ip2 = 0;
        settings.ip3 = 0;
        settings.ip4 = 1;
        settings.port = sim->tcp_port();
        station.heartbeat().start();
        station.link_connecting();
        QStringList stream_errors;
        if (!station.open_lan_link({}, stream_errors))
            return false;
        EXPECT_TRUE(stream_errors.isEmpty()) << stream_errors.join(", ").toStdString();
        station.enable_transmitter();
        station.link_connected();
        station.enable_poll();
        return true;
    }

    bool identified() const { return station.timer2_enabled && !station.link.sequence_running(); }

    StationSettings settings;
    ManualClock clock;
    Station station{settings};
    std::unique_ptr<sensor_sim::SensorSim> sim;
};

TEST_F(StationHeadless, TickIdentifiesAndPollsTheConnectedSensor)
{
    QSignalSpy polled(&station, &Station::polled);
    QSignalSpy transmitted(&station, &Station::transmitted);
    ASSERT_TRUE(connect_serial());

    ASSERT_TRUE(wait_until([&] { return identified(); }, 30s)) << "the connect sequence did not finish";
    EXPECT_EQ(station.link.serial_number, QStringLiteral("SIM000000001"));
    EXPECT_FALSE(station.link.firmware.firmware_version.isEmpty());

    // Once the sequence is done, the poll asks for status records.
    const int from = sim->count_of("RR");
    EXPECT_TRUE(wait_until([&] { return sim->count_of("RR") >= from + 10; }, 30s)) << "the poll does not ask";
    EXPECT_TRUE(station.timer1_enabled);
    EXPECT_GT(polled.count(), 0);
    EXPECT_GT(transmitted.count(), 0);
}

TEST_F(StationHeadless, TickIdentifiesAndPollsASensorOnTheLan)
{
    ASSERT_TRUE(connect_lan());
    ASSERT_TRUE(wait_until([&] { return identified(); }, 30s)) << "the connect sequence did not finish";
    EXPECT_EQ(station.link.serial_number, QStringLiteral("SIM000000001"));
    const int from = sim->count_of("RR");
    EXPECT_TRUE(wait_until([&] { return sim->count_of("RR") >= from + 10; }, 30s)) << "the poll does not ask";
}

TEST_F(StationHeadless, SilentSensorIsLostOnlyWhenTheStationsClockPassesTheLimit)
{
    QSignalSpy lost(&station, &Station::link_lost);
    ASSERT_TRUE(connect_serial());
    ASSERT_TRUE(wait_until([&] { return identified(); }, 30s));

    sim->set_silent(true);
    const int sent_before = int(sim->received().size());
    // Real time passes, the station's clock stands: one command waits for
    // its answer, and the link stays.
    EXPECT_FALSE(wait_until([&] { return !lost.isEmpty(); }, 500ms));
    EXPECT_TRUE(station.timer1_enabled);
    EXPECT_LE(int(sim->received().size()), sent_before + 1);

    // Past six answer limits on the clock the sensor is given up, once.
    EXPECT_TRUE(wait_until([&] {
        clock.advance(100);
        return !lost.isEmpty();
    }, 30s));
    EXPECT_FALSE(station.timer1_enabled);
    EXPECT_FALSE(station.timer2_enabled);
    const int sent_when_lost = int(sim->received().size());
    EXPECT_LE(sent_when_lost - sent_before, Transmitter::max_sends);

    // Ticks go on; nothing more is sent and the loss is not told again.
    clock.advance(10'000);
    const quint64 ticks = station.ticks();
    ASSERT_TRUE(wait_until([&] { return station.ticks() >= ticks + 5; }, 10s));
    EXPECT_EQ(int(sim->received().size()), sent_when_lost);
    EXPECT_EQ(lost.count(), 1);
}

} // namespace
