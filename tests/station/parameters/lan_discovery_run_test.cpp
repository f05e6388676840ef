// The LAN sensor search as the station's tick moves it, on a ManualClock:
// the requests, the reply wait and the outcome follow the clock, never the
// time the test takes.
#include "core/platform/clock.h"
#include "parameters/lan_discovery_run.h"

#include "sensor_sim.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

const QHostAddress loopback(QHostAddress::LocalHost);

// Gives each test a search that moves only when the test calls advance() on the clock and then on
// the run. Datagrams still travel in real time over loopback, so their arrival has to be waited
// for separately.
class DiscoveryRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting away from zero lets a mix-up of absolute and elapsed time show.
        clock.set(5'000);
        run.set_clock(clock);
    }
    static LanDiscovery::Endpoints aimed_at(quint16 port)
    {
        LanDiscovery::Endpoints e;
        e.destination = loopback;
        e.request_port = port;
        e.reply_bind = loopback;
        // Port 0 lets the system choose a free port, so tests do not collide with each other or
        // with a running station.
        e.reply_port = 0;
        e.station_addresses = {"127.0.0.1"};
        return e;
    }
    // Real time for the loopback datagrams to travel; the clock stands.
    static void let_datagrams_travel() { wait_until([] { return false; }, 200ms); }

    // Declared before the run, so it is destroyed after the run that refers to it.
    ManualClock clock;
    LanDiscoveryRun run;
};

TEST_F(DiscoveryRun, RequestsRepliesAndOutcomeFollowTheClock)
{
    sensor_sim::SimOptions options;
    // With 0 the simulator takes free ports; the test reads the chosen ones back from it.
    options.tcp_port = 0;
    options.discovery_port = 0;
    options.serial = "SN0000000042";
    sensor_sim::SensorSim sim(options);
    ASSERT_TRUE(sim.start());
    QSignalSpy finished(&run, &LanDiscoveryRun::finished);

    ASSERT_TRUE(run.start(aimed_at(sim.discovery_port()), 2000));
    EXPECT_TRUE(run.running());
    EXPECT_FALSE(run.start(aimed_at(sim.discovery_port()), 2000)) << "one search at a time";
    ASSERT_TRUE(wait_until([&] { return sim.discovery_requests() == 1; }, 5s));

    // The second copy goes 100 ms later on the clock, not before.
    clock.advance(99);
    run.advance();
    let_datagrams_travel();
    EXPECT_EQ(sim.discovery_requests(), 1);
    clock.advance(1);
    run.advance();
    ASSERT_TRUE(wait_until([&] { return sim.discovery_requests() == 2; }, 5s));
    let_datagrams_travel();

    // Replies are in; the search still collects until 2 s have passed.
    clock.advance(2000);
    // The reply wait counts from the second request: start at 5000, second copy at 5100, so at
    // 7100 exactly 2000 ms have passed and the search still runs. At 7101 it ends.
    run.advance();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(run.running());
    clock.advance(1);
    run.advance();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(run.running());
    const auto outcome = finished.at(0).at(0).value<LanDiscoveryRun::Outcome>();
    EXPECT_TRUE(outcome.error.isEmpty());
    ASSERT_EQ(outcome.sensors.size(), 1u) << "both answers, listed once";
    EXPECT_EQ(outcome.sensors[0].serial, "SN0000000042");
    EXPECT_EQ(outcome.sensors[0].port, sim.tcp_port());

    // Later ticks tell nothing more.
    clock.advance(5000);
    // A finished run must ignore further ticks, because the station's tick goes on calling it.
    run.advance();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(DiscoveryRun, EveryStationAddressIsAskedTwice)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(loopback, 0));
    LanDiscovery::Endpoints e = aimed_at(peer.localPort());
    e.station_addresses = {"127.0.0.1", "10.0.0.1", "192.168.1.5"};
    ASSERT_TRUE(run.start(e, 2000));
    // The start and these three ticks, 100 ms apart, have to send all six requests: two for each
    // of the three addresses.
    for (int i = 0; i < 3; ++i) {
        clock.advance(100);
        run.advance();
    }
    QStringList asked;
    ASSERT_TRUE(wait_until(
        [&] {
            while (peer.hasPendingDatagrams())
                asked << QString::fromLatin1(peer.receiveDatagram().data().mid(4, 8));
            return asked.size() >= 6;
        },
        5s));
    EXPECT_EQ(asked, (QStringList{"7F000001", "7F000001", "0A000001", "0A000001", "C0A80105", "C0A80105"}));
}

TEST_F(DiscoveryRun, NoAnswerEndsWithAnEmptyList)
{
    // Bound but never read, so the requests have a real destination that gives no answer.
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(loopback, 0));
    QSignalSpy finished(&run, &LanDiscoveryRun::finished);
    ASSERT_TRUE(run.start(aimed_at(silent.localPort()), 2000));
    clock.advance(100);
    run.advance();
    // The tick before sent the second copy; 2001 ms after it the wait of 2000 ms is over.
    clock.advance(2001);
    run.advance();
    ASSERT_EQ(finished.count(), 1);
    const auto outcome = finished.at(0).at(0).value<LanDiscoveryRun::Outcome>();
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_TRUE(outcome.sensors.empty());
}

TEST_F(DiscoveryRun, ReplyPortInUseEndsWithItsError)
{
    QUdpSocket taken;
    // DontShareAddress keeps the port exclusive, so the search's own bind to it fails.
    ASSERT_TRUE(taken.bind(loopback, 0, QAbstractSocket::DontShareAddress));
    LanDiscovery::Endpoints e = aimed_at(taken.localPort());
    e.reply_port = taken.localPort();
    QSignalSpy finished(&run, &LanDiscoveryRun::finished);
    // start() returns true even though the port is taken. The error comes later through finished,
    // so a caller has a single place to handle the end of a search.
    ASSERT_TRUE(run.start(e, 2000));
    EXPECT_TRUE(finished.isEmpty()) << "told after the call";
    ASSERT_TRUE(wait_until([&] { return finished.count() == 1; }, 5s));
    EXPECT_TRUE(finished.at(0).at(0).value<LanDiscoveryRun::Outcome>().error.startsWith("Socket error "));
    EXPECT_FALSE(run.running());
}

TEST_F(DiscoveryRun, CancelledSearchTellsNothingAndFreesItsPort)
{
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(loopback, 0));
    QSignalSpy finished(&run, &LanDiscoveryRun::finished);
    LanDiscovery::Endpoints e = aimed_at(silent.localPort());
    ASSERT_TRUE(run.start(e, 2000));
    run.cancel();
    EXPECT_FALSE(run.running());
    // Far beyond the wait, so a cancelled search that was still alive would end here and emit its
    // signal.
    clock.advance(10'000);
    run.advance();
    // Delivers events already queued, in case an outcome was posted before the cancel.
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    // A new search starts at once.
    ASSERT_TRUE(run.start(e, 2000));
    clock.advance(100);
    run.advance();
    clock.advance(2001);
    run.advance();
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
