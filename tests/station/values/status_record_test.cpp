/*
 * Builds status frames column by column, decodes them and checks the labels, colours, averages and
 * log lines made from them. Most tests run a frame through decode_status_record and then
 * LiveStatus::apply, which takes the unit scale and angle settings from a context and keeps state
 * between records. Several tests therefore apply the same frame repeatedly to see what changes
 * only on the first record or builds up over many. The temperature log tests stand apart and work
 * on real files.
 */
#include "core/texts/message_texts.h"
#include "core/values/live_status.h"
#include "core/values/status_record.h"
#include "core/values/offset_average.h"
#include "core/values/temperature_log.h"
#include "support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A status frame of `length` characters: STX, "RR", blanks, two checksum
// characters and ETX, with fields placed at their 1-based columns.
class StatusFrame {
public:
    // The tail is placed from the end. At length 83 the checksum characters fill columns 81 and 82
    // and ETX column 83, which leaves column 80 as the last one for data, just where the digital
    // outputs end.
    explicit StatusFrame(int length) : bytes_(length, ' ')
    {
        bytes_[0] = '\x02';
        bytes_[1] = 'R';
        bytes_[2] = 'R';
        bytes_[length - 3] = '0';
        bytes_[length - 2] = '0';
        bytes_[length - 1] = '\x03';
    }
    StatusFrame &at(int first, int width, const QByteArray &text)
    {
        // Short text is padded on the left, so "0" in a field of width 4 becomes three blanks and
        // a zero. Longer text is not shortened by rightJustified, but the loop copies only its
        // first `width` characters. Columns past the end of the frame are dropped.
        const QByteArray aligned = text.rightJustified(width, ' ');
        for (int i = 0; i < width && first - 1 + i < bytes_.size(); ++i)
            bytes_[first - 1 + i] = aligned[i];
        return *this;
    }
    // The usual fields of a record up to the digital outputs.
    StatusFrame &basics(const char *act, const char *max, const char *avg, const char *angle, const char *result)
    {
        // Each at() overwrites what is there, so a test can call basics() first and then replace a
        // single field, as the averaging tests do with the eight hex digits at column 55.
        return at(4, 10, act).at(14, 10, max).at(24, 10, "0").at(34, 10, avg).at(44, 11, angle)
            .at(55, 8, "00000010").at(63, 4, "0000").at(67, 4, result).at(71, 2, "0F").at(73, 4, "0005").at(77, 4, "0003");
    }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

class StatusRecordFixture : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so no averages or channel kind carry over in
    // `live`. Result codes 0, 1 and 2 show the texts stored under 400, 401 and 402.
    void SetUp() override
    {
        Messages.assign_defaults();
        Messages.set(400, "OK");
        Messages.set(401, "Running");
        Messages.set(402, "Window 1, above limit!");
        scale.set_range(20, 128);
        scale.set_unit(unit_type_torque, 3);
        // The context holds a pointer, so a later scale.set_unit() in a test reaches the next
        // apply() without touching the context again.
        ctx.scale = &scale;
        ctx.angle_parameter_implemented = true;
        ctx.angle_parameter_value = 360;
    }
    TorqueScale scale;
    LiveStatusContext ctx;
    LiveStatus live;
};

} // namespace

TEST_F(StatusRecordFixture, ShortestRecordDecodesThroughTheDigitalOutputs)
{
    const auto r = decode_status_record(StatusFrame(83).basics("12.5", "13.25", "6", "123.456", "0001").bytes());
    ASSERT_TRUE(r.decoded);
    EXPECT_DOUBLE_EQ(r.act_torque, 12.5);
    // The AD value is hexadecimal: "00000010" is 16.
    EXPECT_EQ(r.adc, 16);
    EXPECT_EQ(r.digital_in, 5);
    EXPECT_EQ(r.digital_out, 3);
    ASSERT_TRUE(live.apply(r, ctx));
    EXPECT_EQ(live.labels["xLabel1"], "12.500 Nm");
    EXPECT_EQ(live.labels["xLabel2"], "13.250 Nm");
    EXPECT_EQ(live.labels["xLabel4"], QString::fromUtf8("123.46 °"));
    EXPECT_EQ(live.labels["xLabel8"], live.labels["xLabel4"]);
    // This frame stops before the temperature and magnet columns, and both labels then show zero
    // with their unit.
    EXPECT_EQ(live.labels["xlb_temperature"], QString::fromUtf8("0.0 °C"));
    EXPECT_EQ(live.labels["xlb_magnet"], "0.00 V");
    // The voltage is sent in tenths as two hex digits: "0F" is 15, shown as 1.5 V.
    EXPECT_EQ(live.labels["xlb_voltage"], "1.5 V");
    EXPECT_TRUE(live.labels["xlb_trig_angle"].isEmpty());
    EXPECT_EQ(live.ext.kind, 'T') << "a record without the external block reports a torque channel";
    EXPECT_EQ(live.ext.unit_string, "Nm");
    EXPECT_EQ(live.labels["xlb_result"], "Running");
    EXPECT_EQ(live.result_rgb, 0xFFFF00u);
}

TEST_F(StatusRecordFixture, LabelsFollowTheSelectedUnit)
{
    struct Case {
        int unit_type;
        int unit;
        const char *act;
        const char *expected;
    };
    // The unit changes both the factor and the number of decimals. With a full scale of 20 Nm,
    // 1.23456 Nm is 123.456 cNm and is shown with one decimal as 123.5, while 10 Nm in mNm has
    // none.
    const Case cases[] = {
        {unit_type_torque, 3, "10", "10.000 Nm"},
        {unit_type_torque, 1, "10", "10000 mNm"},
        {unit_type_torque, 2, "1.23456", "123.5 cNm"},
        {unit_type_torque, 6, "10", "7.376 Ft.lbs"},
        {unit_type_force, 5, "10", "2.2481 lbf"},
        {unit_type_force, 4, "10", "0.010000 kN"},
    };
    for (const Case &c : cases) {
        scale.set_unit(c.unit_type, c.unit);
        live.apply(decode_status_record(StatusFrame(88).basics(c.act, "0", "0", "0", "0000").bytes()), ctx);
        EXPECT_EQ(live.labels["xLabel1"].toStdString(), c.expected);
    }
}

TEST_F(StatusRecordFixture, ResultTextAndColourComeFromTheLowTwelveBits)
{
    struct Case {
        const char *word;
        const char *text;
        uint32_t rgb;
    };
    // The upper four bits of the word are masked off before the lookup, so F000 reads as code 0
    // and gives OK in green.
    const Case cases[] = {
        {"0001", "Running", 0xFFFF00}, {"0000", "OK", 0x00FF00},  {"F000", "OK", 0x00FF00},
        {"0002", "Window 1, above limit!", 0xFF0000},
        // A code past the text and colour tables: empty text, neutral colour.
        {"0FFF", "", 0xC0C0C0},
    };
    for (const Case &c : cases) {
        live.apply(decode_status_record(StatusFrame(83).basics("1", "1", "1", "0", c.word).bytes()), ctx);
        EXPECT_EQ(live.labels["xlb_result"].toStdString(), c.text) << c.word;
        EXPECT_EQ(live.result_rgb, c.rgb) << c.word;
    }
    // The last case was 0FFF, and its code is stored even though it has no text.
    EXPECT_EQ(live.all_values.Result, 0x0FFF);
}

TEST_F(StatusRecordFixture, TemperatureAndMagnetAreSigned)
{
    // Both fields are 16-bit two's complement. FFF0 is -16 at sixteen steps per degree, so -1.0
    // °C; FF9C is -100 at a hundred steps per volt, so -1.00 V.
    const auto r = decode_status_record(StatusFrame(90).basics("0", "0", "0", "0", "0000").at(81, 4, "FFF0").at(85, 4, "FF9C").bytes());
    live.apply(r, ctx);
    EXPECT_EQ(live.labels["xlb_temperature"], QString::fromUtf8("-1.0 °C"));
    EXPECT_EQ(live.labels["xlb_magnet"], "-1.00 V");
}

TEST_F(StatusRecordFixture, GarbledFieldsReadZero)
{
    // A field must parse as a whole. A trailing letter, a blank between digits, a decimal comma
    // and a non-hex digit each turn the field into 0; the valid start, such as 12.5, is not kept.
    const auto r = decode_status_record(StatusFrame(83).basics("12.5x", "1 2", "6", "12,5", "00G1").bytes());
    EXPECT_EQ(r.act_torque, 0);
    EXPECT_EQ(r.max_torque, 0);
    EXPECT_EQ(r.angle, 0);
    EXPECT_EQ(r.result_word, 0);
}

TEST_F(StatusRecordFixture, TooShortOrNotRRIsNotDecoded)
{
    // One character below the shortest record of 83.
    EXPECT_FALSE(decode_status_record(StatusFrame(82).basics("1", "1", "1", "0", "0").bytes()).decoded);
    QByteArray other = StatusFrame(83).basics("1", "1", "1", "0", "0").bytes();
    other[2] = 'X';
    EXPECT_FALSE(decode_status_record(other).decoded);
    EXPECT_FALSE(live.apply(decode_status_record(other), ctx));
}

TEST_F(StatusRecordFixture, SpeedPowerTriggerAngleAndExternalChannel)
{
    // The frame object is kept so that the second half of the test can change column 188 alone and
    // send the rest unchanged.
    StatusFrame f(230);
    f.basics("5", "6", "4", "90", "0000")
        .at(89, 10, "120.5").at(99, 10, "130").at(109, 10, "0").at(119, 10, "100")
        .at(129, 11, "12.3456").at(140, 11, "20").at(151, 11, "0").at(162, 11, "10")
        .at(173, 11, "45.5").at(184, 4, "2000").at(188, 1, "T")
        .at(189, 10, "1.5E-03").at(199, 10, "2").at(209, 10, "0").at(219, 10, "1");
    const auto r = decode_status_record(f.bytes());
    EXPECT_EQ(r.limit_flags, limit_above_maximum);
    live.apply(r, ctx);
    EXPECT_DOUBLE_EQ(live.values.speed, 120.5);
    EXPECT_EQ(live.labels["xlb_cur_speed"], "120.50 rpm");
    EXPECT_EQ(live.labels["xlb_max_speed"], "130.0 rpm");
    EXPECT_EQ(live.labels["xlb_cur_power"], "12.346 W");
    EXPECT_EQ(live.labels["xlb_trig_angle"], QString::fromUtf8("45.500 °"));
    // "99999" + "E-03" = 99.999 at factor 1: three decimals.
    EXPECT_EQ(live.ext.digits, 3);
    EXPECT_EQ(live.labels["xlb_ext_torque_max"], "2.000 Nm");
    EXPECT_EQ(live.ext_overlay_toggles, 2) << "the channel starts as force; torque turns the overlay";
    // The same record again brings no change of channel kind. The count drops to 0 because it
    // covers the latest apply() only and is not a running total.
    live.apply(r, ctx);
    EXPECT_EQ(live.ext_overlay_toggles, 0);

    f.at(188, 1, "F");
    live.apply(decode_status_record(f.bytes()), ctx);
    EXPECT_EQ(live.ext.kind, 'F');
    EXPECT_EQ(live.ext.unit_string, "N");
    EXPECT_EQ(live.ext_overlay_toggles, 2);
    live.apply(decode_status_record(f.bytes()), ctx);
    EXPECT_EQ(live.ext_overlay_toggles, 0);
}

TEST_F(StatusRecordFixture, AngleLabelNeedsTheAngleParameter)
{
    ctx.angle_parameter_implemented = false;
    live.apply(decode_status_record(StatusFrame(83).basics("1", "1", "1", "77.5", "0").bytes()), ctx);
    EXPECT_TRUE(live.labels["xLabel4"].isEmpty());
    // Only the label depends on the parameter; the decoded angle is stored either way.
    EXPECT_DOUBLE_EQ(live.values.angle, 77.5);
}

TEST_F(StatusRecordFixture, AdAverageRampsUpOverTheFirstHundredRecords)
{
    // Hex 64 is 100. The divisor is 100 from the first record on, so one record gives 100 / 100 =
    // 1 and a hundred give 10000 / 100 = 100.
    const QByteArray frame = StatusFrame(83).basics("1", "1", "1", "0", "0").at(55, 8, "00000064").bytes();
    live.apply(decode_status_record(frame), ctx);
    EXPECT_EQ(live.labels["xLabel10"], "0x00000001");
    for (int i = 0; i < 99; ++i)
        live.apply(decode_status_record(frame), ctx);
    EXPECT_EQ(live.labels["xLabel10"], "0x00000064");
    const QByteArray negative = StatusFrame(83).basics("1", "1", "1", "0", "0").at(55, 8, "FFFFFF9C").bytes();
    // A hundred negative records push out all the positive ones. If the old values still counted,
    // the result would be 0 instead of -100, which the label prints sign-extended to 64 bits.
    for (int i = 0; i < 100; ++i)
        live.apply(decode_status_record(negative), ctx);
    EXPECT_EQ(live.labels["xLabel10"], "0xFFFFFFFFFFFFFF9C");
}

TEST_F(StatusRecordFixture, CalibrationAverageSumsExactlyFiveHundredValues)
{
    OffsetAverage average;
    average.start();
    const QByteArray frame = StatusFrame(83).basics("1", "1", "1", "0", "0").at(55, 8, "00000002").bytes();
    // The count is tested before a value is added. After 500 calls the sum is 500 * 2 = 1000 and
    // the average is still active; call 501 finds the count full, ends the sum and adds nothing.
    for (int i = 0; i < 500; ++i)
        average.take(decode_status_record(frame).adc);
    EXPECT_TRUE(average.ad_calc_average) << "the record that finds 500 ends the sum, not the 500th";
    EXPECT_FALSE(average.finished());
    average.take(decode_status_record(frame).adc);
    EXPECT_FALSE(average.ad_calc_average);
    EXPECT_TRUE(average.finished());
    EXPECT_EQ(average.ad_calc_average_count, 500);
    EXPECT_EQ(average.ad_calc_average_sum, 1000);
}

TEST(TemperatureLogFile, MatchesTheGoldenFile)
{
    TemperatureLog log;
    const QString folder = brisvane_test::test_home() + "/desktop";
    QDir().mkpath(folder);
    ASSERT_TRUE(log.rewrite_temp_log(folder));
    // A fixed start time makes the lines reproducible, so the file can be compared byte for byte.
    const QDateTime t0(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The log takes the raw field texts of a record, padding included, and converts them itself.
    // The third line passes texts that are not numbers.
    log.write_temp_log("     12.5", "FFF0", "FFFFFF9C", t0);
    log.write_temp_log("  -0.0001", "0190", "00000010", t0.addSecs(1));
    log.write_temp_log("garbage", "XYZ0", "1", t0.addSecs(2));
    EXPECT_EQ(brisvane_test::read_file(log.temp_log_filename),
              brisvane_test::read_file(brisvane_test::data_path("values/temperature.csv")));
    // Starting again empties the file and writes a new header.
    ASSERT_TRUE(log.rewrite_temp_log(folder));
    // The literal is split after \xB0 because the C that follows is also a hex digit and would be
    // read as part of the escape. The degree sign is a single byte here, not UTF-8.
    EXPECT_EQ(brisvane_test::read_file(log.temp_log_filename), QByteArray("Date;Time;Temp (\xB0" "C);Torque (Nm);adc\r\n"));
}

TEST(TemperatureLogFile, UncreatableFileIsReported)
{
    TemperatureLog log;
    QString error;
    EXPECT_FALSE(log.rewrite_temp_log("/nonexistent/folder", &error));
    EXPECT_FALSE(error.isEmpty());
    // Lines are then skipped without an error.
    EXPECT_TRUE(log.write_temp_log("1", "0000", "00000000", QDateTime::currentDateTime()));
}

TEST(TemperatureLogFile, LineThatCannotBeWrittenIsReported)
{
    TemperatureLog log;
    // Unlike a missing folder, this device can be opened and fails only when bytes reach it, so
    // the test covers the write and not the opening.
    log.temp_log_filename = "/dev/full"; // takes no byte
    QString error;
    EXPECT_FALSE(log.write_temp_log("1", "0000", "00000000", QDateTime::currentDateTime(), &error));
    EXPECT_TRUE(error.contains("/dev/full")) << error.toStdString();
}
