#include "core/transport/serial_connect.h"
#include "core/transport/serial_transport.h"

#include "sensor_sim.h"
#include "support/serial_port_notifications.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<sensor_sim::SensorSim> start_pty_sim(sensor_sim::SimOptions o = {})
{
    o.pty = true;
    auto sim = std::make_unique<sensor_sim::SensorSim>(o);
    QString error;
    EXPECT_TRUE(sim->start(&error)) << error.toStdString();
    return sim;
}

// The answer flag as the tick would set it: read what arrived and look for
// the serial-number answer.
struct ProbeWatch {
    SerialTransport &port;
    QByteArray seen;
    void arm() { seen.clear(); }
    bool answered()
    {
        seen += port.read_pending();
        return seen.contains("\x02SG");
    }
    SerialConnectHooks hooks()
    {
        return {[this] { arm(); }, [this] { return answered(); }};
    }
};

// Takes the handshake's steps on the real clock until it ends, the event
// loop running in between, as the station's tick does.
SerialConnectResult run_handshake(SerialTransport &port, const QString &path, const SerialConnectHooks &hooks,
                                  const SerialConnectTimings &timings = {})
{
    SerialHandshake handshake(port, path, hooks, timings);
    handshake.start();
    brisvane_test::wait_until([&] {
        handshake.tick();
        return handshake.finished();
    }, 60s);
    return handshake.result();
}

QList<QByteArray> stx_texts(const QList<QByteArray> &frames)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames)
        if (f.startsWith('\x02'))
            out << f.mid(1, f.size() - 2);
    return out;
}

} // namespace

TEST(TransportSerial, ConnectToPresentSensorSendsOneProbe)
{
    auto sim = start_pty_sim();
    SerialTransport port;
    ProbeWatch watch{port, {}};
    const auto result = run_handshake(port, sim->pty_path(), watch.hooks());
    EXPECT_EQ(result, SerialConnectResult::answered);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(stx_texts(sim->received()), QList<QByteArray>{"SG00"});
    EXPECT_EQ(sim->resets(), 0);
    EXPECT_TRUE(watch.seen.contains("\x02SGSIM000000001"));
}

TEST(TransportSerial, SilentSensorGetsTwoProbesThenResetAndReopen)
{
    sensor_sim::SimOptions o;
    o.silent = true;
    auto sim = start_pty_sim(o);
    SerialTransport port;
    ProbeWatch watch{port, {}};
    // A reopen limit far beyond the other waits: the port reopens at once,
    // so none of it may be waited.
    SerialConnectTimings timings;
    timings.reopen_limit_ms = 120000;
    QElapsedTimer clock;
    clock.start();
    const auto result = run_handshake(port, sim->pty_path(), watch.hooks(), timings);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(result, SerialConnectResult::reset);
    EXPECT_TRUE(port.is_open()) << "the link counts as made once the port reopens";
    // Two probes of 1000 ms each, 100 ms, about 900 ms closed, then reopen.
    EXPECT_GE(elapsed, 2950);
    EXPECT_LT(elapsed, 60000) << "no wait beyond those";
    // The frames written while the sim could not run arrive when it can.
    ASSERT_TRUE(wait_until([&] { return sim->received().size() >= 3; }, 30000ms));
    EXPECT_EQ(stx_texts(sim->received()), (QList<QByteArray>{"SG00", "SG00", "XX00"}));
    EXPECT_EQ(sim->resets(), 1);
}

// A port that does not open is no silent sensor: nothing is probed or reset,
// and the reason is there to be shown. A directory stands where the device
// should be, so the open fails for root as well.
TEST(TransportSerial, PortThatCannotOpenEndsAtOnceWithItsReason)
{
    const QString directory = brisvane_test::test_home() + "/not-a-tty";
    ASSERT_TRUE(QDir().mkpath(directory));
    const struct {
        QString path;
        const char *reason;
    } cases[] = {{QStringLiteral("/nonexistent/brisvane-tty"), "No such file or directory"},
                 {directory, "Is a directory"}};
    for (const auto &c : cases) {
        SerialTransport port;
        int probes = 0;
        QElapsedTimer clock;
        clock.start();
        const auto result = run_handshake(port, c.path, {[&] { ++probes; }, [] { return false; }});
        EXPECT_EQ(result, SerialConnectResult::not_opened) << c.path.toStdString();
        EXPECT_EQ(probes, 0);
        EXPECT_FALSE(port.is_open());
        EXPECT_LT(clock.elapsed(), 900) << "no probe wait";
        EXPECT_TRUE(port.error_text().contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << port.error_text().toStdString();
    }
}

// The handshake on a clock the test moves: each step comes exactly when its
// time has come, measured from the step before, and no step waits in between.
TEST(TransportSerial, HandshakeStepsFollowTheClock)
{
    sensor_sim::SimOptions o;
    o.silent = true;
    auto sim = start_pty_sim(o);
    SerialTransport port;
    int probes = 0;
    ManualClock clock;
    SerialHandshake handshake(port, sim->pty_path(), {[&] { ++probes; }, [] { return false; }}, {}, clock);
    const auto at = [&](int64_t ms) {
        clock.set(ms);
        handshake.tick();
    };
    handshake.start();
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(probes, 1);
    at(999);
    EXPECT_EQ(probes, 1) << "the first probe has its whole second";
    at(1000);
    EXPECT_EQ(probes, 2);
    at(1999);
    ASSERT_TRUE(wait_until([&] { return sim->received().size() == 2; }, 30000ms));
    EXPECT_EQ(sim->resets(), 0) << "no reset before the second probe's time is up";
    at(2000);
    ASSERT_TRUE(wait_until([&] { return sim->resets() == 1; }, 30000ms)) << "the reset frame follows";
    at(2099);
    EXPECT_TRUE(port.is_open()) << "the port stays open while the reset frame goes out";
    at(2100);
    EXPECT_FALSE(port.is_open());
    at(2999);
    EXPECT_FALSE(port.is_open()) << "closed while the sensor restarts";
    EXPECT_FALSE(handshake.finished());
    at(3000);
    EXPECT_TRUE(port.is_open());
    ASSERT_TRUE(handshake.finished());
    EXPECT_EQ(handshake.result(), SerialConnectResult::reset);
    EXPECT_EQ(stx_texts(sim->received()), (QList<QByteArray>{"SG00", "SG00", "XX00"}));
}

// The sensor's device node goes away with the reset (a sensor that does not
// come back on the bus): the reopen attempts go on for their whole limit.
TEST(TransportSerial, ReopenGivesUpOnlyAfterItsLimitHasPassed)
{
    sensor_sim::SimOptions o;
    o.silent = true;
    o.pty_link = brisvane_test::test_home() + "/vanishing-tty";
    auto sim = start_pty_sim(o);
    SerialTransport port;
    ManualClock clock;
    SerialHandshake handshake(port, o.pty_link, {{}, [] { return false; }}, {}, clock);
    handshake.start();
    ASSERT_TRUE(port.is_open());
    sim.reset(); // the pty and its link are gone
    ASSERT_FALSE(QFileInfo::exists(o.pty_link));
    for (const int64_t ms : {1000, 2000, 2100, 3000, 6000}) {
        clock.set(ms);
        handshake.tick();
    }
    EXPECT_FALSE(handshake.finished()) << "3000 ms of reopen attempts are not more than 3000 ms";
    clock.set(6001);
    handshake.tick();
    ASSERT_TRUE(handshake.finished());
    EXPECT_EQ(handshake.result(), SerialConnectResult::not_possible);
}

TEST(TransportSerial, PtyClosedMidRunReportsLostOnceWithoutBusyLoop)
{
    auto sim = start_pty_sim();
    SerialTransport port;
    ASSERT_TRUE(port.open(sim->pty_path()));
    QSignalSpy lost(&port, &SerialTransport::lost);
    ASSERT_TRUE(port.send("\x02RRA4\x03"));
    QByteArray seen;
    ASSERT_TRUE(wait_until([&] { return (seen += port.read_pending()).contains('\x03'); }, 30000ms));

    sim->drop_line();
    ASSERT_TRUE(wait_until([&] { return lost.count() > 0; }, 30000ms));
    EXPECT_FALSE(port.is_open());

    // With the port closed nothing watches the dead device any more.
    brisvane_test::SerialPortNotifications notifications;
    brisvane_test::SerialPortNotifications::run_event_loop_passes(200);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(notifications.count(), 0) << "the event loop kept waking for the dropped line";
    EXPECT_TRUE(port.read_pending().isEmpty());
    EXPECT_FALSE(port.send("\x02RRA4\x03"));
}

TEST(TransportSerial, ReadTakesAtMostOneTickWorth)
{
    sensor_sim::SimOptions o;
    auto sim = start_pty_sim(o);
    SerialTransport port;
    ASSERT_TRUE(port.open(sim->pty_path()));
    // 40,000 stray bytes from the sensor: the first read takes 32,768.
    sim->send_garbage(40000);
    ASSERT_TRUE(wait_until([&] { return port.bytes_waiting() >= 40000; }, 30000ms));
    QByteArray first = port.read_pending();
    EXPECT_EQ(first.size(), SerialTransport::max_read_per_tick);
    QByteArray rest;
    ASSERT_TRUE(wait_until([&] { return (rest += port.read_pending()).size() >= 40000 - 32768; }, 30000ms));
    EXPECT_EQ(first.size() + rest.size(), 40000);
}
