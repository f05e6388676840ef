// The external angle encoder: set-up frames byte for byte, decoding with
// turn counting, frames split across chunks, the main window's start at
// connect over a pseudo terminal, and the stream read at each curve sample's
// end byte.
#include "core/platform/clock.h"
#include "core/platform/com_port_aliases.h"
#include "core/peripherals/angle_encoder.h"
#include "app/main_window.h"
#include "core/comport/com_port.h"
#include "core/peripherals/station_peripherals.h"
#include "sim_peripherals.h"
#include "station/curves/sample_frames.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

const char *const setup_hex[7] = {
    "aa 13 01 16 02 00 01 00 00 28 07 00 01 01 00 00 00 0d 0a",
    "aa 13 01 16 02 00 01 00 00 28 3d 00 01 01 00 01 1c 0d 0a",
    "aa 06 06 00 0d 0a",
    "aa 13 01 16 02 00 01 00 00 28 07 00 01 01 00 00 00 0d 0a",
    "aa 0a 03 01 01 00 0a 02 0d 0a",
    "aa 15 04 01 0e 00 00 00 28 00 0a 02 08 30 00 00 01 07 00 0d 0a",
    "aa 06 06 ff 0d 0a",
};

QByteArray all_setup_bytes()
{
    QByteArray all;
    for (const char *hex : setup_hex)
        all += QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    return all;
}

TEST(EncoderSetup, SevenFramesByteForByteWithTheirLengthInByteTwo)
{
    const auto &frames = AngleEncoder::setup_frames();
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].toHex(' '), QByteArray(setup_hex[i])) << "frame " << i + 1;
        EXPECT_EQ(uint8_t(frames[i][1]), frames[i].size()) << "frame " << i + 1;
    }
}

// Zeroed at `start`, then fed the counts while a tightening runs.
double angle_after(int start, const std::vector<int> &counts, AngleEncoder *out = nullptr)
{
    AngleEncoder e;
    e.receive(encoder_data_frame(start));
    e.decode(false);
    e.zero_idle();
    for (int c : counts) {
        e.receive(encoder_data_frame(c));
        e.decode(true);
    }
    if (out)
        *out = e;
    return e.external_angle_value;
}

TEST(EncoderDecode, TurnsAreCountedAcrossTheWrapBothWays)
{
    AngleEncoder e;
    // Forward wrap: counts keep rising through 5760.
    EXPECT_DOUBLE_EQ(angle_after(5700, {5750, 20, 80}, &e), (5760 + 80 - 5700) / 16.0);
    EXPECT_EQ(e.angle_msb, 5760);
    // Backward wrap.
    angle_after(30, {5740}, &e);
    EXPECT_EQ(e.angle_msb, -5760);
    EXPECT_DOUBLE_EQ(e.external_angle_value, (-5760 + 5740 - 30) / 16.0);
    // A jump from 3000 to 500 is no wrap.
    angle_after(3000, {500}, &e);
    EXPECT_EQ(e.angle_msb, 0);
    EXPECT_DOUBLE_EQ(e.external_angle_value, (500 - 3000) / 16.0);
}

TEST(EncoderDecode, CountAbove32768IsNegative)
{
    AngleEncoder e;
    QByteArray f = encoder_data_frame(0);
    f[23] = 0x00;
    f[24] = char(0x90);
    e.receive(f);
    e.decode(false);
    EXPECT_EQ(e.a, -28672);
}

TEST(EncoderDecode, AngleFollowsOnlyDuringATighteningButTurnsAlwaysCount)
{
    AngleEncoder e;
    e.receive(SimAngleEncoder::frames_for({500, 3000, 5000, 5700, 100}));
    e.decode(false);
    EXPECT_EQ(e.angle_msb, 5760);
    EXPECT_EQ(e.external_angle_value, 0);
    e.zero_reset();
    EXPECT_EQ(e.angle_offset, 100);
    EXPECT_EQ(e.last_a, 100);
    EXPECT_EQ(e.angle_msb, 0);
}

TEST(EncoderDecode, FramesSplitAcrossChunksAreKeptUntilWhole)
{
    // At 9600 baud a frame arrives in pieces; every split point must work.
    const QByteArray stream = SimAngleEncoder::frames_for({5700, 5750, 20, 80});
    for (int piece : {1, 3, 7, 13, 55, 57}) {
        AngleEncoder e;
        e.receive(encoder_data_frame(5700));
        e.decode(false);
        e.zero_idle();
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            e.receive(stream.mid(at, piece));
            e.decode(true);
        }
        EXPECT_EQ(e.frames_decoded, 5) << "piece " << piece;
        EXPECT_DOUBLE_EQ(e.external_angle_value, (5760 + 80 - 5700) / 16.0) << "piece " << piece;
        EXPECT_TRUE(e.angle_inbuffer.isEmpty());
    }
}

TEST(EncoderDecode, FramesAreFoundByHeaderNotByCrLfInsideTheirBytes)
{
    AngleEncoder e;
    // Count 0x0A0D holds CR LF in its own bytes; filler bytes CR LF too.
    QByteArray stream = "noise\xAA" + encoder_data_frame(0x0A0D, '\r');
    // A header pattern inside garbage and a frame cut short by lost bytes.
    stream += QByteArray("\xAA\x38garbage\r\n", 11);
    stream += encoder_data_frame(1234).left(30);
    stream += encoder_data_frame(1300);
    e.receive(stream);
    e.decode(true);
    EXPECT_EQ(e.frames_decoded, 2);
    EXPECT_EQ(e.a, 1300);
    EXPECT_TRUE(e.angle_inbuffer.isEmpty());
}

struct EncoderAtConnect : ::testing::Test {
    SimAngleEncoder encoder;
    TForm1 window;
    int sequence = 0;

    void SetUp() override
    {
        ASSERT_TRUE(encoder.open());
        ComPortAliases::station().assign(7, encoder.pty.slave_path());
        window.settings.external_angle = true;
        window.settings.angle_port = 7;
        // The link is up and its connect sequence has finished.
        window.timer1_enabled = true;
        window.link.get_params_request = false;
    }
    // A curve sample from the sensor through the station's input split.
    void sample_end(const QByteArray &frame) { EXPECT_TRUE(window.parse_string(frame).isEmpty()); }
    QByteArray measuring_sample(double torque = 1.0)
    {
        curves_test::FrameFields f;
        f.torque = std::to_string(torque).substr(0, 8);
        f.code = '1';
        f.sequence = sequence++;
        return curves_test::frame(f);
    }
};

TEST_F(EncoderAtConnect, SendsTheSetUpFramesThenTurnsFramesIntoTheAngle)
{
    window.calib_params[4].Value = 0;
    window.peripherals_link_up();
    ASSERT_TRUE(window.comport_angle->IsOpen());
    const QByteArray expected = all_setup_bytes();
    ASSERT_TRUE(wait_until([&] { return encoder.pty.received().size() >= expected.size(); }, 30s));
    EXPECT_EQ(encoder.pty.received().toHex(' '), expected.toHex(' '));

    // The first count after connect is the zero, taken at an idle curve
    // sample; then a forward wrap during a tightening, the stream cut into
    // chunks of 10 bytes written one by one. The stream is read at each curve
    // sample's end byte, not as its chunks arrive.
    const QByteArray stream = SimAngleEncoder::frames_for({5700, 5750, 20, 80, 90});
    encoder.pty.write(stream.left(56));
    ASSERT_TRUE(wait_until([&] { return window.angle_encoder.angle_inbuffer.size() == 56; }, 30s));
    EXPECT_EQ(window.angle_encoder.frames_decoded, 0);
    sample_end(curves_test::idle(sequence++));
    EXPECT_EQ(window.angle_encoder.frames_decoded, 1);
    sample_end(measuring_sample()); // the tightening starts
    for (qsizetype at = 56; at < stream.size(); at += 10) {
        encoder.pty.write(stream.mid(at, 10));
        wait_until([] { return false; }, 2ms);
    }
    ASSERT_TRUE(wait_until([&] { return window.angle_encoder.angle_inbuffer.size() == stream.size() - 56; }, 30s));
    EXPECT_EQ(window.angle_encoder.frames_decoded, 1);
    sample_end(measuring_sample());
    EXPECT_EQ(window.angle_encoder.frames_decoded, 5);
    EXPECT_DOUBLE_EQ(window.external_angle_value, (5760 + 90 - 5700) / 16.0);

    window.peripherals_disconnect();
    EXPECT_FALSE(window.comport_angle->IsOpen());
}

TEST_F(EncoderAtConnect, NotOpenedWhenTheSensorMeasuresAngleItself)
{
    window.calib_params[4].Value = 1;
    window.peripherals_link_up();
    EXPECT_FALSE(window.comport_angle->IsOpen());
    EXPECT_FALSE(window.external_angle_in_use());
}

TEST_F(EncoderAtConnect, WaitsForTheConnectSequenceWithoutHoldingTheConnect)
{
    window.calib_params[4].Value = 0;
    window.link.get_params_request = true;
    window.peripherals_link_up();
    EXPECT_FALSE(window.comport_angle->IsOpen());
}

TEST_F(EncoderAtConnect, PortMissingShowsTheMessageAndTheConnectGoesOn)
{
    window.calib_params[4].Value = 0;
    window.settings.angle_port = 96;
    window.peripherals_link_up();
    EXPECT_FALSE(window.comport_angle->IsOpen());
    // Told after the step that found it (the connect may run inside the tick).
    ASSERT_TRUE(wait_until([&] { return window.findChild<QWidget *>("angle_sensor_error") != nullptr; }, 30s));
}

} // namespace

// While a curve is recorded, each sample carries the encoder's angle read up
// to that sample's end byte: the encoder frames that arrived before it count,
// and nothing is decoded while no sample comes.
TEST_F(EncoderAtConnect, EachCurveSampleCarriesTheAngleReadUpToItsEndByte)
{
    window.calib_params[4].Value = 0;
    window.peripherals_link_up();
    ASSERT_TRUE(window.comport_angle->IsOpen());
    ManualClock clock;
    window.set_curves_clock(clock);
    window.btnplayClick();
    clock.advance(TForm1::recording_start_delay_ms);

    sample_end(curves_test::idle(sequence++));
    sample_end(measuring_sample(1.0)); // the curve starts at angle 0
    encoder.pty.write(SimAngleEncoder::frames_for({160}));
    ASSERT_TRUE(wait_until([&] { return window.angle_encoder.angle_inbuffer.size() == 56; }, 30s));
    EXPECT_EQ(window.angle_encoder.frames_decoded, 0) << "decoded per chunk";
    EXPECT_DOUBLE_EQ(window.external_angle_value, 0.0);
    sample_end(measuring_sample(2.0));
    encoder.pty.write(SimAngleEncoder::frames_for({320}));
    ASSERT_TRUE(wait_until([&] { return window.angle_encoder.angle_inbuffer.size() == 56; }, 30s));
    sample_end(measuring_sample(3.0));

    const ChartSeries &over_angle = window.curve_chart.series(1);
    ASSERT_EQ(over_angle.count(), 3u);
    EXPECT_DOUBLE_EQ(over_angle.x(0), 0.0);
    EXPECT_DOUBLE_EQ(over_angle.x(1), 160 / 16.0);
    EXPECT_DOUBLE_EQ(over_angle.x(2), 320 / 16.0);
    window.peripherals_disconnect();
}
