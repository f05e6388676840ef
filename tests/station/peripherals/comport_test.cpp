// The serial-port component over pseudo terminals: line and raw delivery,
// terminator texts, open/close rules, the port list and a vanished device.
#include "core/platform/com_port_aliases.h"
#include "core/comport/com_port.h"
#include "pty_peer.h"
#include "support/serial_port_notifications.h"
#include "support/test_support.h"

#include <QSerialPort>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// A pty assigned to a COM number, and a port opened on it collecting every delivery.
struct PortOnPty : ::testing::Test {
    // Members are destroyed in reverse order, so the port goes before the pty it has open.
    PtyPeer peer;
    TComPort port;
    QList<QByteArray> deliveries;
    int number = 0;

    void SetUp() override
    {
        ASSERT_TRUE(peer.open());
        // The number falls between 40 and 59, for example 57 for seed 37, and so stays clear of
        // the fixed numbers the other tests use.
        number = 40 + int(::testing::UnitTest::GetInstance()->random_seed() % 20);
        ASSERT_TRUE(ComPortAliases::station().assign(number, peer.slave_path()));
        port.Port = QStringLiteral("COM%1").arg(number);
        port.ReceiveCallBack = [this](const QByteArray &d) { deliveries.append(d); };
    }
    // Every device looked at 200 times by the event loop; with the port
    // closed none of them is the port's.
    static int serial_notifications_over_event_loop_passes()
    {
        // The counter has to exist before the event loop passes, or the notifications they bring
        // would be missed.
        brisvane_test::SerialPortNotifications notifications;
        brisvane_test::SerialPortNotifications::run_event_loop_passes(200);
        return notifications.count();
    }
};

TEST(ComPortTerminator, TextFormReadsBackAndParses)
{
    TComPort port;
    // Carriage return and line feed are the default of a new port.
    EXPECT_EQ(port.Terminator(), "#13#10");
    port.SetTerminator("#13");
    EXPECT_EQ(port.terminator_bytes(), QByteArray("\r"));
    EXPECT_EQ(port.Terminator(), "#13");
    // A dollar sign marks a hexadecimal code: $0D is 13. Both notations may stand in one text.
    port.SetTerminator("#$0D#10");
    EXPECT_EQ(port.terminator_bytes(), QByteArray("\r\n"));
}

TEST(ComPortTerminator, MalformedTextGivesCrLfAndAnError)
{
    TComPort port;
    // Start from something other than the default; otherwise a fallback to CR LF could not be told
    // from keeping the old terminator.
    port.SetTerminator("#13");
    try {
        port.SetTerminator("#13#1a");
        FAIL() << "no error";
    } catch (const EComError &e) {
        EXPECT_EQ(e.message(),
                  "Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10");
    }
    // The error does not leave the port without a terminator: "#13" has been replaced by the
    // default, not kept.
    EXPECT_EQ(port.terminator_bytes(), QByteArray("\r\n"));
    // A lone # names no character, so it is reported as empty and not as malformed.
    for (const char *empty : {"", "#"}) {
        try {
            port.SetTerminator(QString::fromLatin1(empty));
            FAIL() << "no error for " << empty;
        } catch (const EComError &e) {
            EXPECT_EQ(e.message(), "Terminator string cannot be empty!");
        }
    }
}

TEST(ComPortNames, EnumerationNamesAndTokens)
{
    // The names map to their position in the enumeration. They must match in full, prefix and case
    // included; an unknown name gives -1.
    EXPECT_EQ(StrToParity("ptEVEN"), 2);
    EXPECT_EQ(StrToParity("even"), -1);
    EXPECT_EQ(ParityToStr(ptSPACE), "ptSPACE");
    EXPECT_EQ(StrToStopb("snTWO"), 2);
    EXPECT_EQ(StopbToStr(sbONE5), "sbONE5");
    QString text = "COM3;9600;N";
    // The token and its separator are cut from the text, so repeated calls walk through it. The
    // last token has no separator behind it and leaves the text empty.
    EXPECT_EQ(NextToken(text, ";"), "COM3");
    EXPECT_EQ(text, "9600;N");
    QString last = "8";
    EXPECT_EQ(NextToken(last, ";"), "8");
    EXPECT_TRUE(last.isEmpty());
    EXPECT_EQ(TComPort::port_number("COM7"), 7);
    // The Windows device form is accepted beside the plain name. A name without a number gives 0,
    // which stands for no port.
    EXPECT_EQ(TComPort::port_number("\\\\.\\COM12"), 12);
    EXPECT_EQ(TComPort::port_number("COMX"), 0);
}

TEST(ComPortOpen, UnassignedOrMalformedPortRaisesCannotOpen)
{
    TComPort port;
    port.Port = "COM98";
    ComPortAliases::station().assign(98, "/dev/brisvane-no-such-device");
    // Four ways to fail: an alias to a device that does not exist, a name without a number, a name
    // that is no COM port, and a number without an alias. All raise the same error.
    for (const char *name : {"COM98", "COM", "LPT1", "COM97"}) {
        port.Port = QString::fromLatin1(name);
        try {
            port.Open();
            FAIL() << name << " opened";
        } catch (const EComError &e) {
            // Only the start is compared, up to the carriage return; the cause that follows may
            // differ from case to case.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("TCOMPORT : cannot open ") + name + "\r"))
                << e.message().toStdString();
        }
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST_F(PortOnPty, TerminatedLinesArriveWholeOnePerCall)
{
    port.SetTerminator("#13");
    port.Open();
    peer.write("AB");
    // Once the bytes are in the buffer, the empty delivery list proves that they were held back
    // and not just late.
    ASSERT_TRUE(wait_until([&] { return port.RxBuf() == "AB"; }, 30s));
    EXPECT_TRUE(deliveries.isEmpty());
    peer.write("CD\r");
    ASSERT_TRUE(wait_until([&] { return !deliveries.isEmpty(); }, 30s));
    EXPECT_EQ(deliveries, QList<QByteArray>{"ABCD\r"});
    deliveries.clear();
    // One write with two terminators gives two calls, each with its terminator still attached; the
    // unfinished "3" stays in the buffer.
    peer.write("1\r2\r3");
    ASSERT_TRUE(wait_until([&] { return deliveries.size() == 2; }, 30s));
    EXPECT_EQ(deliveries, (QList<QByteArray>{"1\r", "2\r"}));
    EXPECT_EQ(port.RxBuf(), "3");
}

TEST_F(PortOnPty, RawModeDeliversEveryByteInOrder)
{
    port.ReceiveMode = rmRAW;
    port.Open();
    QByteArray sent;
    // All byte values are sent, among them zero, the line ends and the flow control characters 17
    // and 19, which a terminal in its usual mode would translate or swallow.
    for (int i = 0; i < 256; ++i)
        sent.append(char(i));
    peer.write(sent);
    // How the bytes are split over the deliveries is left open, so their joined content is
    // compared.
    ASSERT_TRUE(wait_until([&] { return deliveries.join().size() >= sent.size(); }, 30s));
    EXPECT_EQ(deliveries.join(), sent);
}

TEST_F(PortOnPty, RawDeliveriesHoldAtMostTheReceiveQueueSize)
{
    port.ReceiveMode = rmRAW;
    // At most 16 bytes per delivery means that the 200 bytes below need at least 13 of them.
    port.WinQSizeIn = 16;
    port.Open();
    QByteArray sent;
    for (int i = 0; i < 200; ++i)
        sent.append(char('A' + i % 26));
    peer.write(sent);
    ASSERT_TRUE(wait_until([&] { return deliveries.join().size() >= sent.size(); }, 30s));
    EXPECT_EQ(deliveries.join(), sent);
    for (const QByteArray &d : deliveries)
        EXPECT_LE(d.size(), 16);
}

TEST_F(PortOnPty, SendGoesOutInCallOrderAndOpenCloseAreIdempotent)
{
    QString error;
    EXPECT_FALSE(port.Send("lost", &error)); // closed: nothing goes out, and the caller learns it
    EXPECT_FALSE(error.isEmpty());
    // Setting the line on a closed port must be accepted; the port is opened only afterwards.
    port.SetDTR(true);
    int opened = 0, closed = 0;
    port.OnPortOpen = [&] { ++opened; };
    port.OnPortClose = [&] { ++closed; };
    port.Open();
    // The second call finds the port open and changes nothing, so the open callback is not
    // repeated. Close() behaves the same way below.
    port.Open();
    EXPECT_EQ(opened, 1);
    port.SetDTR(true); // a pty refuses the line; the port stays usable
    port.SetRTS(true);
    EXPECT_TRUE(port.Send("one "));
    EXPECT_TRUE(port.Send("two"));
    // "one " and "two" make 7 bytes together.
    ASSERT_TRUE(wait_until([&] { return peer.received().size() >= 7; }, 30s));
    EXPECT_EQ(peer.received(), "one two");
    EXPECT_TRUE(port.IsOpen());
    port.Close();
    port.Close();
    EXPECT_EQ(closed, 1);
}

TEST_F(PortOnPty, NothingArrivesAfterCloseAndAHalfLineIsDropped)
{
    port.SetTerminator("#13");
    port.Open();
    peer.write("47");
    ASSERT_TRUE(wait_until([&] { return port.RxBuf() == "47"; }, 30s));
    port.Close();
    EXPECT_TRUE(port.RxBuf().isEmpty());
    peer.write("11\r");
    // With the port closed nothing may go on watching the device, even though bytes are waiting on
    // it.
    EXPECT_EQ(serial_notifications_over_event_loop_passes(), 0);
    EXPECT_TRUE(deliveries.isEmpty());
    port.Open();
    peer.write("4711\r");
    ASSERT_TRUE(wait_until([&] { return !deliveries.isEmpty(); }, 30s));
    // Had the half line survived the close, this one would begin with the old "47".
    EXPECT_EQ(deliveries.last(), "4711\r");
}

TEST_F(PortOnPty, APortHeldOpenCannotBeOpenedAndIsNotListed)
{
    QStringList before;
    TComPort::EnumPorts(&before);
    // The list gives the ports in their device form, so the number is looked up with that prefix.
    EXPECT_TRUE(before.contains(QStringLiteral("\\\\.\\COM%1").arg(number))) << before.join(",").toStdString();
    port.Open();
    TComPort second;
    second.Port = port.Port;
    // The refused second open must not disturb the first one, which is checked at the end.
    EXPECT_THROW(second.Open(), EComError);
    QStringList during;
    TComPort::EnumPorts(&during);
    EXPECT_FALSE(during.contains(QStringLiteral("\\\\.\\COM%1").arg(number)));
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(PortOnPty, AVanishedDeviceClosesThePortOnce)
{
    int errors = 0;
    port.OnError = [&] { ++errors; };
    port.Open();
    // Closing the other side of the pty stands for a device that is unplugged while the port is
    // open.
    peer.close();
    ASSERT_TRUE(wait_until([&] { return !port.IsOpen(); }, 30s));
    // A dead device can stay readable and wake the event loop again and again. These passes come
    // before the error count is checked, so that a repeated error would be seen.
    EXPECT_EQ(serial_notifications_over_event_loop_passes(), 0);
    EXPECT_EQ(errors, 1);
}

} // namespace
