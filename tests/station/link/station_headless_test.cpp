// The station without any window: connected to the simulated sensor over
// its pseudo-terminal or its TCP port, the station's own tick makes the
// link, identifies the sensor and polls it, and every time-out of the
// connect and of the link runs on the station's clock.
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/station.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_command_transport.h"
#include "core/transport/udp_stream.h"

#include "sensor_sim.h"
#include "support/loopback_lan.h"
#include "support/silent_tcp_listener.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QFile>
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
        clock.set(1'000'000);
        station.set_clock(clock);
        // The clock moves only where a test moves it: ticks may come as
        // fast as the tests like.
        station.heartbeat().set_interval(brisvane_test::fast_tick_ms);
        station.heartbeat().start();
    }

    void TearDown() override
    {
        station.heartbeat().stop();
        station.disconnect_sensor();
    }

    void start_sim(sensor_sim::SimOptions options = {})
    {
        options.pty = true;
        options.tcp_port = 0; // any free port
        sim = std::make_unique<sensor_sim::SensorSim>(options);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
    }

    void choose_lan(quint16 port) { brisvane_test::choose_loopback_lan(settings, port); }

    bool advance_until(const std::function<bool()> &done, int64_t step_ms = 50)
    {
        return brisvane_test::advance_until(station, clock, done, step_ms);
    }
    // Lets a few ticks run without moving the clock.
    void let_ticks_run(int count = 5)
    {
        const quint64 from = station.ticks();
        ASSERT_TRUE(wait_until([&] { return station.ticks() >= from + quint64(count); }, 10s));
    }

    bool identified() const { return station.timer2_enabled && !station.link.sequence_running(); }
    bool transports_closed() const
    {
        return !station.commfile->is_open() && !station.cmdsocket->is_open() && !station.graphsocket->is_open() &&
               !station.resultsocket->is_open() && station.link.transport() == nullptr;
    }

    StationSettings settings;
    ManualClock clock;
    Station station{settings};
    std::unique_ptr<sensor_sim::SensorSim> sim;
    QSignalSpy connected{&station, &Station::connected};
    QSignalSpy identified_signal{&station, &Station::identified};
    QSignalSpy failed{&station, &Station::connect_failed};
    QSignalSpy ended{&station, &Station::connect_ended};
    QSignalSpy lost{&station, &Station::link_lost};
};

TEST_F(StationHeadless, SerialConnectReturnsAtOnceThenConnectsAndIdentifies)
{
    start_sim();
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy polled(&station, &Station::polled);
    station.start_connect(sim->pty_path());
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::serial_handshake) << "the probe's answer is still out";
    EXPECT_FALSE(station.timer1_enabled);

    ASSERT_TRUE(wait_until([&] { return !ended.isEmpty(); }, 30s)) << "the connect did not end";
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(identified_signal.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::none);
    EXPECT_TRUE(identified());
    EXPECT_EQ(station.link.serial_number, QStringLiteral("SIM000000001"));
    EXPECT_FALSE(station.link.firmware.firmware_version.isEmpty());
    EXPECT_EQ(sim->count_of("SG00"), 1) << "answered at once: one probe";
    EXPECT_EQ(sim->resets(), 0);

    // Once the sequence is done, the poll asks for status records.
    const int from = sim->count_of("RR");
    EXPECT_TRUE(wait_until([&] { return sim->count_of("RR") >= from + 10; }, 30s)) << "the poll does not ask";
    EXPECT_TRUE(station.timer1_enabled);
    EXPECT_GT(polled.count(), 0);

    // The disconnect takes the link down.
    station.disconnect_sensor();
    EXPECT_TRUE(transports_closed());
    EXPECT_FALSE(station.timer1_enabled);
    EXPECT_FALSE(station.timer2_enabled);
    EXPECT_EQ(ended.count(), 1) << "no connect was running";
}

TEST_F(StationHeadless, LanConnectReturnsAtOnceThenConnectsAndIdentifies)
{
    start_sim();
    ASSERT_FALSE(HasFatalFailure());
    choose_lan(sim->tcp_port());
    station.start_connect();
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::lan_connect);
    ASSERT_TRUE(wait_until([&] { return !ended.isEmpty(); }, 30s)) << "the connect did not end";
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(identified_signal.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(station.link.serial_number, QStringLiteral("SIM000000001"));
    const int from = sim->count_of("RR");
    EXPECT_TRUE(wait_until([&] { return sim->count_of("RR") >= from + 10; }, 30s)) << "the poll does not ask";
}

TEST_F(StationHeadless, ASecondConnectWhileOneRunsChangesNothing)
{
    sensor_sim::SimOptions o;
    o.silent = true;
    start_sim(o);
    ASSERT_FALSE(HasFatalFailure());
    station.start_connect(sim->pty_path());
    ASSERT_TRUE(wait_until([&] { return sim->count_of("SG00") == 1; }, 30s));
    station.start_connect(sim->pty_path());
    let_ticks_run();
    EXPECT_EQ(sim->count_of("SG00"), 1) << "no second handshake";
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::serial_handshake);
}

// A sensor that never answers: two probes of a second each, the reset frame,
// a pause with the port open and one with it closed; the sensor does not come
// back, the reopen attempts go on for their limit and the connect fails.
// All of it on the station's clock.
TEST_F(StationHeadless, SilentSerialSensorIsProbedResetAndGivenUpWhenItsPortDoesNotReturn)
{
    sensor_sim::SimOptions o;
    o.silent = true;
    // The station opens the device by a name of its own, which goes with
    // the device (a pseudo-terminal's number is soon given to another).
    o.pty_link = brisvane_test::test_home() + "/vanishing-sensor";
    start_sim(o);
    ASSERT_FALSE(HasFatalFailure());
    // The device goes away with the reset, as a sensor that does not restart.
    const auto gone_with_the_reset = [this, link = o.pty_link](const QByteArray &frame) {
        if (!frame.contains("XX00"))
            return;
        QFile::remove(link);
        QMetaObject::invokeMethod(sim.get(), [this] { sim->drop_line(); }, Qt::QueuedConnection);
    };
    QObject::connect(sim.get(), &sensor_sim::SensorSim::frame_received, sim.get(), gone_with_the_reset);
    const int64_t start = clock.now_ms();
    station.start_connect(o.pty_link);
    ASSERT_TRUE(wait_until([&] { return sim->count_of("SG00") == 1; }, 30s));

    // The first probe waits its full second on the clock, however long the
    // real wait.
    clock.set(start + 990);
    let_ticks_run();
    EXPECT_EQ(sim->count_of("SG00"), 1);
    clock.set(start + 1000);
    ASSERT_TRUE(wait_until([&] { return sim->count_of("SG00") == 2; }, 30s));
    clock.set(start + 2000);
    ASSERT_TRUE(wait_until([&] { return sim->resets() == 1; }, 30s)) << "no reset frame";
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::serial_handshake);

    // Settle, closed, then reopen attempts for their limit.
    ASSERT_TRUE(advance_until([&] { return !failed.isEmpty(); }));
    const int64_t took = clock.now_ms() - start;
    EXPECT_GE(took, 2000 + 100 + 900 + 3000);
    EXPECT_LT(took, 2000 + 100 + 900 + 3000 + 500);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.front().front().toString().isEmpty()) << "the port opened at first: no system reason";
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::none);
    EXPECT_TRUE(transports_closed());
    EXPECT_FALSE(station.timer1_enabled);
}

// The sensor reset by the handshake comes back on its port: the link counts
// as made although it has not answered yet; a sensor that then stays silent
// is given up by the identification on the station's clock.
TEST_F(StationHeadless, ResetSensorThatStaysSilentIsLostDuringTheIdentification)
{
    sensor_sim::SimOptions o;
    o.silent = true;
    start_sim(o);
    ASSERT_FALSE(HasFatalFailure());
    station.start_connect(sim->pty_path());
    ASSERT_TRUE(advance_until([&] { return !connected.isEmpty() || !failed.isEmpty(); }));
    ASSERT_EQ(connected.count(), 1) << "the reopened port counts as the link";
    EXPECT_EQ(sim->resets(), 1);
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::identifying);

    ASSERT_TRUE(advance_until([&] { return !ended.isEmpty(); }, 100));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(identified_signal.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::none);
    EXPECT_FALSE(station.timer1_enabled);
}

TEST_F(StationHeadless, SerialPortThatDoesNotOpenFailsAtOnceWithTheSystemsReason)
{
    station.start_connect(brisvane_test::test_home());
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::none);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.front().front().toString().contains("Is a directory", Qt::CaseInsensitive))
        << failed.front().front().toString().toStdString();
    EXPECT_EQ(station.connect_failure_reason(), failed.front().front().toString());
    EXPECT_EQ(ended.count(), 1);

    // No sensor of the chosen serial number attached: no port to open.
    station.start_connect(QString());
    EXPECT_EQ(failed.count(), 2);
    EXPECT_TRUE(failed.back().front().toString().isEmpty());
    EXPECT_TRUE(transports_closed());
}

// A host that never answers the connect: the system would wait minutes; the
// station gives up at its own limit, measured on its clock.
TEST_F(StationHeadless, LanConnectThatHangsFailsAtItsLimit)
{
    brisvane_test::SilentTcpListener silent;
    ASSERT_TRUE(silent.hangs()) << "no hanging connect on loopback";
    choose_lan(silent.port());
    const int64_t start = clock.now_ms();
    station.start_connect();
    clock.set(start + station.lan_connect_limit_ms - 10);
    let_ticks_run();
    EXPECT_EQ(station.connect_step(), Station::ConnectStep::lan_connect);
    EXPECT_TRUE(failed.isEmpty());
    clock.set(start + station.lan_connect_limit_ms);
    ASSERT_TRUE(wait_until([&] { return !failed.isEmpty(); }, 30s));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(station.cmdsocket->error_text(), QStringLiteral("connect timed out"));
    EXPECT_TRUE(transports_closed());
}

TEST_F(StationHeadless, LanConnectRefusedFailsWithoutWaitingItsLimit)
{
    start_sim();
    ASSERT_FALSE(HasFatalFailure());
    const quint16 dead_port = sim->tcp_port();
    sim->drop_line(); // nothing listens there any more
    choose_lan(dead_port);
    station.start_connect();
    ASSERT_TRUE(wait_until([&] { return !failed.isEmpty(); }, 30s)) << "the clock stands: only the refusal ends it";
    EXPECT_FALSE(station.cmdsocket->error_text().isEmpty());
    EXPECT_TRUE(transports_closed());
}

// A close (or a stop request) while the connect runs: whatever its step,
// the connect ends at once with every transport closed and no failure told,
// and nothing of it goes on afterwards.
TEST_F(StationHeadless, AbortEndsTheConnectAtOnceInEachStep)
{
    brisvane_test::SilentTcpListener silent;
    ASSERT_TRUE(silent.hangs()) << "no hanging connect on loopback";
    const struct {
        const char *name;
        Station::ConnectStep step;
        bool port_closed_for_reset = false;
    } cases[] = {{"serial handshake, probing", Station::ConnectStep::serial_handshake},
                 {"serial handshake, port closed for the reset", Station::ConnectStep::serial_handshake, true},
                 {"LAN connect", Station::ConnectStep::lan_connect},
                 {"identification", Station::ConnectStep::identifying}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sensor_sim::SimOptions o;
        // Silent for the handshake; for the identification the probe is
        // answered and then nothing, so the sequence waits on its first
        // command (the clock stands).
        o.silent = c.step == Station::ConnectStep::serial_handshake;
        o.silent_after = c.step == Station::ConnectStep::identifying ? 1 : -1;
        start_sim(o);
        ASSERT_FALSE(HasFatalFailure());
        settings.connect_type = ConnectType::usb;
        if (c.step == Station::ConnectStep::lan_connect)
            choose_lan(silent.port());
        connected.clear();
        failed.clear();
        ended.clear();
        lost.clear();

        station.start_connect(sim->pty_path());
        ASSERT_TRUE(wait_until([&] { return station.connect_step() == c.step; }, 30s));
        if (c.step == Station::ConnectStep::serial_handshake) {
            ASSERT_TRUE(wait_until([&] { return sim->count_of("SG00") == 1; }, 30s));
        }
        if (c.port_closed_for_reset) {
            // Two probes and the reset's settling.
            ASSERT_TRUE(advance_until([&] { return sim->resets() == 1 && !station.commfile->is_open(); }));
        }
        if (c.step == Station::ConnectStep::identifying) {
            ASSERT_TRUE(wait_until([&] { return sim->count_of("WG") >= 1; }, 30s));
        }

        station.abort_connect();
        EXPECT_EQ(station.connect_step(), Station::ConnectStep::none);
        EXPECT_TRUE(transports_closed());
        EXPECT_FALSE(station.timer1_enabled);
        EXPECT_FALSE(station.timer2_enabled);
        EXPECT_FALSE(station.link.sequence_running());
        EXPECT_EQ(ended.count(), 1);

        // Past every limit of the connect nothing more happens: no reset
        // frame, no failure, no loss.
        const qsizetype frames = sim->received().size();
        clock.advance(60'000);
        let_ticks_run();
        EXPECT_EQ(sim->received().size(), frames);
        EXPECT_EQ(sim->resets(), c.port_closed_for_reset ? 1 : 0);
        EXPECT_FALSE(station.commfile->is_open()) << "the port is not reopened";
        EXPECT_EQ(failed.count(), 0);
        EXPECT_EQ(lost.count(), 0);
        EXPECT_EQ(ended.count(), 1);
        // Aborting again, or with no connect running, changes nothing.
        station.abort_connect();
        EXPECT_EQ(ended.count(), 1);
        sim.reset();
    }
}

TEST_F(StationHeadless, SilentSensorIsLostOnlyWhenTheStationsClockPassesTheLimit)
{
    start_sim();
    ASSERT_FALSE(HasFatalFailure());
    station.start_connect(sim->pty_path());
    ASSERT_TRUE(wait_until([&] { return !identified_signal.isEmpty(); }, 30s));

    sim->set_silent(true);
    const int sent_before = int(sim->received().size());
    // Real time passes, the station's clock stands: one command waits for
    // its answer, and the link stays.
    EXPECT_FALSE(wait_until([&] { return !lost.isEmpty(); }, 500ms));
    EXPECT_TRUE(station.timer1_enabled);
    EXPECT_LE(int(sim->received().size()), sent_before + 1);

    // Past six answer limits on the clock the sensor is given up, once.
    EXPECT_TRUE(advance_until([&] { return !lost.isEmpty(); }, 100));
    EXPECT_FALSE(station.timer1_enabled);
    EXPECT_FALSE(station.timer2_enabled);
    const int sent_when_lost = int(sim->received().size());
    EXPECT_LE(sent_when_lost - sent_before, Transmitter::max_sends);

    // Ticks go on; nothing more is sent and the loss is not told again.
    clock.advance(10'000);
    let_ticks_run();
    EXPECT_EQ(int(sim->received().size()), sent_when_lost);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(ended.count(), 1) << "the connect ended with the identification";
}

} // namespace
