/*
 * Runs the TCP command connection and the UDP streams over loopback, against the sensor sim or
 * against plain Qt sockets in its place. A transport that has data posts a message to Receiver,
 * which takes the bytes out and appends them to the buffer the test looks at. This works only
 * while the event loop runs, so the tests wait in wait_until. Receiver pointers and deliver_to are
 * set up before any data is sent.
 */
#include "core/transport/tcp_command_transport.h"
#include "core/transport/udp_stream.h"
#include "core/platform/window_messages.h"

#include "sensor_sim.h"
#include "support/silent_tcp_listener.h"
#include "support/test_support.h"

#include <QTcpServer>
#include <QUdpSocket>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Stands in for the main window: takes each posted socket message and moves
// the bytes into the buffer of that stream, as the socket handlers do.
class Receiver : public QObject {
public:
    // These pointers are not owned. event() uses them without a check, so each must be set before
    // its transport can post a message.
    TcpCommandTransport *cmd = nullptr;
    UdpStream *graph = nullptr;
    UdpStream *results = nullptr;
    QByteArray inbuffer, graph_buffer, results_buffer;
    int events = 0;

    bool event(QEvent *e) override
    {
        switch (window_message_of(e)) {
        case WM_CMD_RECEIVE: ++events; inbuffer += cmd->take_received(); return true;
        case WM_GRAPH_RECEIVE: ++events; graph_buffer += graph->take_datagrams(); return true;
        case WM_RESULT_RECEIVE: ++events; results_buffer += results->take_datagrams(); return true;
        default: return QObject::event(e);
        }
    }
};

std::unique_ptr<sensor_sim::SensorSim> start_tcp_sim(sensor_sim::SimOptions o = {})
{
    o.tcp_port = 0;
    auto sim = std::make_unique<sensor_sim::SensorSim>(o);
    QString error;
    // The ASSERT macros need a function that returns void, so a failed start is recorded here and
    // the sim is returned all the same.
    EXPECT_TRUE(sim->start(&error)) << error.toStdString();
    return sim;
}

// Starts the connect and waits, with the event loop running, until it is
// made or has failed.
bool connect_now(TcpCommandTransport &cmd, quint16 port)
{
    cmd.begin_connect(QHostAddress::LocalHost, port);
    using Progress = TcpCommandTransport::ConnectProgress;
    Progress progress = Progress::pending;
    // The condition stores the state it read, so the return value rests on the one that ended the
    // wait. After 30 seconds without a change it is still pending and counts as not connected.
    wait_until([&] { return (progress = cmd.connect_progress()) != Progress::pending; }, 30000ms);
    return progress == Progress::connected;
}

} // namespace

TEST(TransportLan, CommandConnectionDeliversAnswersAsPostedMessages)
{
    auto sim = start_tcp_sim();
    // Declared ahead of the transport, so it outlives the object that posts to it.
    Receiver r;
    TcpCommandTransport cmd;
    r.cmd = &cmd;
    cmd.deliver_to(&r, WM_CMD_RECEIVE);
    ASSERT_TRUE(connect_now(cmd, sim->tcp_port())) << cmd.error_text().toStdString();
    ASSERT_TRUE(cmd.send("\x02RRA4\x03"));
    ASSERT_TRUE(wait_until([&] { return r.inbuffer.endsWith('\x03'); }, 30000ms));
    EXPECT_TRUE(r.inbuffer.startsWith("\x02RR"));
    EXPECT_EQ(r.inbuffer.size(), 231);
    EXPECT_EQ(sim->count_of("RR"), 1);
}

TEST(TransportLan, RefusedConnectFailsWithoutWaitingTheLimit)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // The system picked this port as free, so once the probe is closed a connect to it is refused.
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more
    TcpCommandTransport cmd;
    EXPECT_FALSE(connect_now(cmd, port));
    EXPECT_FALSE(cmd.is_open());
    EXPECT_FALSE(cmd.error_text().isEmpty());
}

// A port nobody answers on: the connect stays pending (the system would
// wait minutes) until its owner gives it up.
TEST(TransportLan, HangingConnectStaysPendingUntilGivenUp)
{
    brisvane_test::SilentTcpListener silent;
    ASSERT_TRUE(silent.hangs()) << "no hanging connect on loopback";
    TcpCommandTransport cmd;
    cmd.begin_connect(QHostAddress::LocalHost, silent.port());
    // Running out of time is the expected outcome: the state must not leave pending by itself.
    EXPECT_FALSE(wait_until([&] {
        return cmd.connect_progress() != TcpCommandTransport::ConnectProgress::pending;
    }, 300ms));
    cmd.give_up_connect();
    EXPECT_FALSE(cmd.is_open());
    EXPECT_EQ(cmd.error_text(), QStringLiteral("connect timed out"));
    EXPECT_FALSE(cmd.send("\x02RRA4\x03"));
}

TEST(TransportLan, DatagramFromAnotherAddressIsDropped)
{
    Receiver r;
    UdpStream graph;
    r.graph = &graph;
    graph.deliver_to(&r, WM_GRAPH_RECEIVE);
    graph.set_sensor_address(QHostAddress("127.0.0.1"));
    ASSERT_TRUE(graph.open(0, 3276800)) << graph.bind_error().toStdString();
    EXPECT_TRUE(graph.buffer_error().isEmpty());

    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.2"), 0));
    stranger.writeDatagram("\x06" "stranger\x08", QHostAddress::LocalHost, graph.local_port());
    QUdpSocket sensor;
    ASSERT_TRUE(sensor.bind(QHostAddress("127.0.0.1"), 0));
    sensor.writeDatagram("\x06" "sensor\x08", QHostAddress::LocalHost, graph.local_port());

    // Both conditions are needed: the drop count shows that the stranger's datagram was handled
    // and is not merely still on its way.
    ASSERT_TRUE(wait_until([&] { return !r.graph_buffer.isEmpty() && graph.dropped_datagrams() == 1; }, 30000ms));
    EXPECT_EQ(r.graph_buffer, QByteArray("\x06" "sensor\x08"));
    EXPECT_EQ(graph.dropped_datagrams(), 1);
}

TEST(TransportLan, DatagramsAreTakenWhole)
{
    // A NUL byte inside and a length beyond 4097 bytes lose nothing.
    Receiver r;
    UdpStream results;
    r.results = &results;
    results.deliver_to(&r, WM_RESULT_RECEIVE);
    results.set_sensor_address(QHostAddress::LocalHost);
    ASSERT_TRUE(results.open(0));
    // Code that treated the bytes as a C string would stop after the 40 bytes ahead of the NUL.
    QByteArray with_nul(100, 'x');
    with_nul[40] = '\0';
    QByteArray long_one(6000, 'y');
    QUdpSocket sensor;
    sensor.writeDatagram(with_nul, QHostAddress::LocalHost, results.local_port());
    sensor.writeDatagram(long_one, QHostAddress::LocalHost, results.local_port());
    ASSERT_TRUE(wait_until([&] { return r.results_buffer.size() >= 6100; }, 30000ms));
    EXPECT_EQ(r.results_buffer, with_nul + long_one);
}

TEST(TransportLan, BindOnATakenPortIsReportedInHex)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    UdpStream stream;
    EXPECT_FALSE(stream.open(holder.localPort()));
    EXPECT_TRUE(stream.bind_error().startsWith("Socket error "));
    // Eight characters follow the prefix, so the code is padded to a fixed width.
    EXPECT_EQ(stream.bind_error().size(), QString("Socket error ").size() + 8);
}

TEST(TransportLan, SensorStreamsCurvesAndResultsToThePortsOfTheSetUpFrame)
{
    sensor_sim::SimOptions o;
    o.curves = sensor_sim::StreamRoute::udp;
    o.results = sensor_sim::StreamRoute::udp;
    auto sim = start_tcp_sim(o);
    Receiver r;
    TcpCommandTransport cmd;
    UdpStream graph, results;
    r.cmd = &cmd;
    r.graph = &graph;
    r.results = &results;
    cmd.deliver_to(&r, WM_CMD_RECEIVE);
    graph.deliver_to(&r, WM_GRAPH_RECEIVE);
    results.deliver_to(&r, WM_RESULT_RECEIVE);
    ASSERT_TRUE(connect_now(cmd, sim->tcp_port()));
    graph.set_sensor_address(QHostAddress::LocalHost);
    results.set_sensor_address(QHostAddress::LocalHost);
    ASSERT_TRUE(graph.open(0, 3276800));
    ASSERT_TRUE(results.open(0));
    // The ports were requested as 0, so their numbers are known only after both opens. Each takes
    // four upper-case hex digits: 9000 gives 2328, and a small port such as 80 is padded to 0050.
    const QByteArray sp = "SP" + QByteArray::number(graph.local_port(), 16).toUpper().rightJustified(4, '0') +
                          QByteArray::number(results.local_port(), 16).toUpper().rightJustified(4, '0');
    ASSERT_TRUE(cmd.send("\x01" + sp + "\x04"));
    // A successful send does not mean arrival. The sim must have the ports before it tightens, as
    // it streams to them.
    ASSERT_TRUE(wait_until([&] { return sim->received().size() == 1; }, 30000ms));

    sensor_sim::TighteningPlan plan;
    plan.samples = 50;
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return r.results_buffer.endsWith('\x0F'); }, 30000ms));
    // Byte 0x08 ends a sample frame, so counting it counts frames: 52 of 66 bytes make 3432.
    EXPECT_EQ(r.graph_buffer.count('\x08'), 52) << "IDLE, 50 samples, IDLE";
    EXPECT_EQ(r.graph_buffer.size(), 52 * 66);
    EXPECT_EQ(r.results_buffer.size(), 164);
    // The set-up frame draws no answer, and with both routes on UDP no curve or result shows up on
    // the command connection.
    EXPECT_TRUE(r.inbuffer.isEmpty());
}

