// The peripheral simulator as a program: a person's way to try the station's
// scanner, encoder and tool-controller inputs without the devices.
#include "core/platform/com_port_aliases.h"
#include "core/comport/com_port.h"
#include "core/peripherals/tool_controller.h"
#include "support/test_support.h"

#include <QProcess>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

const QString sim_program = QStringLiteral(BRISVANE_BINARY_DIR "/tools/peripheral-sim/peripheral-sim");

struct SimProgram : ::testing::Test {
    QProcess sim;
    // Set by read_pty_path() from the program's first output line; stays empty in the UDP test,
    // which doesn't call it.
    QString pty_path;

    void start(const QStringList &args)
    {
        sim.start(sim_program, args);
        ASSERT_TRUE(sim.waitForStarted(5000)) << sim.errorString().toStdString();
    }
    // Call after start() and before any other read of the program's output: it consumes the first
    // line, so the encoder test's next readLine() gets the "received" report.
    void read_pty_path()
    {
        ASSERT_TRUE(wait_until([&] { return sim.canReadLine(); }, 30s));
        pty_path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        ASSERT_TRUE(pty_path.startsWith("/dev/"));
    }
    void TearDown() override
    {
        // End of input is the program's cue to exit by itself; kill() follows only if it is still
        // running after 3 seconds.
        sim.closeWriteChannel();
        if (!sim.waitForFinished(3000))
            sim.kill();
        // Collects the exit after a kill, so the QProcess isn't destroyed with its process still
        // running.
        sim.waitForFinished(1000);
    }
};

TEST_F(SimProgram, BarcodeModeScansEachInputLine)
{
    start({"barcode"});
    read_pty_path();
    ComPortAliases::station().assign(21, pty_path);
    TComPort port;
    port.Port = "COM21";
    // Character 13 is the carriage return, so "4711\n" typed into the program has to arrive as
    // "4711\r", terminator included.
    port.SetTerminator("#13");
    QList<QByteArray> lines;
    port.ReceiveCallBack = [&](const QByteArray &d) { lines << d; };
    port.Open();
    sim.write("4711\nEXPORT\n");
    ASSERT_TRUE(wait_until([&] { return lines.size() == 2; }, 30s));
    EXPECT_EQ(lines, (QList<QByteArray>{"4711\r", "EXPORT\r"}));
}

TEST_F(SimProgram, EncoderModeReportsWhatTheStationSendsAndStreamsFrames)
{
    start({"encoder"});
    read_pty_path();
    ComPortAliases::station().assign(22, pty_path);
    TComPort port;
    port.Port = "COM22";
    port.ReceiveMode = rmRAW;
    QByteArray stream;
    // Raw chunks can split anywhere, so they are joined and the test waits for the total size.
    port.ReceiveCallBack = [&](const QByteArray &d) { stream += d; };
    port.Open();
    port.Send(QByteArray::fromHex("aa0606ff0d0a"));
    ASSERT_TRUE(wait_until([&] { return sim.canReadLine(); }, 30s));
    EXPECT_EQ(sim.readLine().trimmed(), "received aa 06 06 ff 0d 0a");
    sim.write("counts 5700 20\n");
    ASSERT_TRUE(wait_until([&] { return stream.size() == 112; }, 30s));
    // The count is low byte first: 5700 = 68 + 256 * 22.
    EXPECT_EQ(uint8_t(stream[23]) + 256 * uint8_t(stream[24]), 5700);
}

TEST_F(SimProgram, IvrelUdpModeSendsTelegramsAsDatagrams)
{
    QUdpSocket station;
    // Port 0 lets the system pick a free port; binding comes first because the program needs that
    // number as an argument.
    ASSERT_TRUE(station.bind(QHostAddress::LocalHost, 0));
    start({"ivrel-udp", QString::number(station.localPort())});
    sim.write("qdl RSNO P-1 2570 45\n");
    ASSERT_TRUE(wait_until([&] { return station.hasPendingDatagrams(); }, 30s));
    const auto t = parse_qdl(station.receiveDatagram().data());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->result, 1);
    // The telegram carries hundredths: 2570 reads back as 25.7.
    EXPECT_DOUBLE_EQ(t->torque, 25.7);
}

} // namespace
