/*
 * These tests run the main window against a fake sensor that puts its replies straight into the
 * window's receive buffer. Each tick calls OnFireTimer by hand and moves the clock 10 ms, so
 * connecting, polling, resending and losing the link happen without real waiting. The results are
 * read from the status panels, the lost-link message and the frames the sensor recorded. Only the
 * part-code test needs the Qt event loop, because that signal is delivered after the tick.
 */
#include "core/platform/clock.h"
#include "core/link/byte_transport.h"
#include "core/link/frames.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/peripherals/station_peripherals.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers every command with the acknowledgement or a status record until
// it is told to go silent.
class AnsweringSensor : public ByteTransport {
public:
    explicit AnsweringSensor(QByteArray &in) : in_(in) {}
    bool send(const QByteArray &bytes) override
    {
        sent.push_back(bytes);
        // Frames are recorded before this check, so tests can still count what is sent to a silent
        // sensor. Anything under four bytes cannot hold a start byte, two letters and an end byte.
        if (silent || bytes.size() < 4)
            return true;
        // Skips the start byte and takes the two command letters.
        const QByteArray cmd = bytes.mid(1, 2);
        if (cmd == "WG")
            in_.append(command_frame("WGV3.11.00        "));
        else if (cmd == "RR")
            in_.append(command_frame("R    1.00"));
        else if (cmd == "SG")
            in_.append(command_frame("SGSN0000000042"));
        else if (cmd == "PG" || cmd == "CG")
            in_.append(command_frame(cmd + "00FF"));
        else
            in_.append(command_frame("A"));
        return true;
    }
    bool is_open() const override { return true; }
    void close() override {}
    bool silent = false;
    std::vector<QByteArray> sent;

private:
    QByteArray &in_;
};

// The colour status panel 3 paints in its middle.
QColor painted_colour(QLabel *panel)
{
    // The fixed size puts pixel (10, 10) inside the panel whatever the window layout gave it.
    panel->resize(20, 20);
    return panel->grab().toImage().pixelColor(10, 10);
}

struct LinkWindow : ::testing::Test {
    ManualClock clock;
    TForm1 window;
    // Declared after window because it keeps a reference to the window's inbuffer.
    AnsweringSensor sensor{window.inbuffer};

    void SetUp() override
    {
        Messages.assign_defaults();
        // The clock and transport are set before the connect calls, so the start sequence already
        // runs on simulated time and talks to the fake sensor.
        window.link.set_clock(clock);
        window.link.set_transport(&sensor);
        window.link_connecting();
        window.timer1_enabled = true;
        window.timer2_enabled = true;
        window.link_connected();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            window.OnFireTimer();
            clock.advance(10);
        }
    }
};

TEST_F(LinkWindow, PollingShowsTheGreenPanelAndTheFirmware)
{
    // 100 ticks are one simulated second, enough for the start sequence to end and polling with RR
    // to begin.
    ticks(100);
    EXPECT_FALSE(window.link.sequence_running());
    EXPECT_EQ(window.status_panel(4)->text(), "Sensor firmware: V3.11.00        ");
    EXPECT_EQ(window.status_panel(3)->text(), " ");
    EXPECT_EQ(painted_colour(window.status_panel(3)), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(sensor.sent.back(), command_frame("RR"));
}

TEST_F(LinkWindow, SilentSensorGivesOneLostMessageWithoutStoppingTheTick)
{
    ticks(100);
    sensor.silent = true;
    // 1.5 s of silence is past the first time-out of about one second but far from the loss, so
    // the panel shows the retry state.
    ticks(150);
    EXPECT_EQ(window.status_panel(3)->text(), "E");
    EXPECT_EQ(painted_colour(window.status_panel(3)), QColor(0xFF, 0x00, 0x00));
    // Brings the silence to 7.5 s, beyond the six unanswered sends that end the link.
    ticks(600);
    EXPECT_EQ(window.link_lost_messages_shown(), 1);
    // Found by object name while the test keeps running, which shows that the message does not
    // block the tick.
    auto *box = window.findChild<QMessageBox *>("link_lost_message");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Connection to Sensor lost!");
    EXPECT_TRUE(window.status_panel(4)->text().isEmpty());
    EXPECT_TRUE(window.status_panel(3)->text().isEmpty());
    EXPECT_EQ(painted_colour(window.status_panel(3)), QApplication::palette().color(QPalette::Button));
    EXPECT_TRUE(window.link.firmware.firmware_version.isEmpty());
    // A second report of the same loss (the transport's) shows nothing more.
    window.link_lost();
    EXPECT_EQ(window.link_lost_messages_shown(), 1);
    const size_t sent = sensor.sent.size();
    ticks(300);
    // After the loss, three more seconds of ticks must not send anything.
    EXPECT_EQ(sensor.sent.size(), sent);
}

TEST_F(LinkWindow, ParseStringReturnsTheRestAndBoundsTheBuffer)
{
    window.trqtest_errorstring = "E-OVERLOAD";
    // The literal is split after \x02 because A is a hex digit and would join the escape.
    EXPECT_EQ(window.parse_string(QByteArray("\x02" "A00\x03" "rest")), "rest");
    EXPECT_EQ(window.status_panel(0)->text(), "E-OVERLOAD");
    QByteArray flood(3 << 20, 'x');
    const QByteArray rest = window.parse_string(std::move(flood));
    // 3 MiB without an end byte never forms a frame, so the rest is cut to the limit and panel 0
    // reports the loss.
    EXPECT_EQ(rest.size(), receive_buffer_limit);
    EXPECT_TRUE(window.status_panel(0)->text().contains("bytes dropped"));
}

TEST_F(LinkWindow, PartCodeFromTheSensorTakesItsTurnAfterTheTick)
{
    // The spy must be connected before the tick, or an emission made inside it would go unnoticed.
    QSignalSpy codes(&window.peripherals, &StationPeripherals::sensor_code);
    window.inbuffer.append("\x05SP-7\x07");
    window.OnFireTimer();
    EXPECT_EQ(codes.count(), 0) << "not inside the receive step";
    ASSERT_TRUE(codes.wait(5000));
    // The leading S of the display frame marks the kind and is not part of the code: "SP-7" gives
    // "P-7".
    EXPECT_EQ(codes.at(0).at(0).toString(), "P-7");
}

} // namespace
