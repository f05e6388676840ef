/*
 * Builds sensor frames as bytes with the shared test helpers and checks what decode_sample_frame
 * makes of them. The frame's length decides first: the short form has no speed and power, the full
 * form has both, and any other length is malformed. Within a valid length the torque column tells
 * measuring, idle and error samples apart, and unreadable numbers become zero instead of rejecting
 * the sample.
 */
#include "core/curves/sample_frame.h"
#include "sample_frames.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace curves_test;

TEST(CurvesSampleFrame, FramesHaveTheSensorsTwoLengths)
{
    EXPECT_EQ(frame({}).size(), sample_frame_short_length);
    FrameFields f;
    f.with_speed = true;
    f.speed = "100.0";
    EXPECT_EQ(frame(f).size(), sample_frame_full_length);
}

TEST(CurvesSampleFrame, DecodesEveryColumnOfAFullFrame)
{
    FrameFields f;
    f.torque = "-12.345";
    f.channel2 = "3.5";
    f.angle = "123.4";
    f.code = 'A';
    f.flags = 0x41;
    // 0xBEEF is 48879, above 32767, so reading the column as a signed 16-bit number would fail
    // here.
    f.sequence = 0xBEEF;
    f.with_speed = true;
    f.speed = "250.5";
    f.power = "1234.5";
    const SampleFrame s = decode_sample_frame(frame(f));
    EXPECT_EQ(s.kind, SampleKind::measuring);
    EXPECT_DOUBLE_EQ(s.torque, -12.345);
    EXPECT_DOUBLE_EQ(s.channel2, 3.5);
    EXPECT_DOUBLE_EQ(s.angle, 123.4);
    EXPECT_EQ(s.interval_code, 10);
    EXPECT_EQ(s.time_step, 20); // 10 ms
    EXPECT_EQ(s.flags, 0x41);
    EXPECT_EQ(s.sequence, 0xBEEF);
    EXPECT_TRUE(s.has_speed_power);
    EXPECT_TRUE(s.speed_valid);
    EXPECT_DOUBLE_EQ(s.speed, 250.5);
    EXPECT_DOUBLE_EQ(s.power, 1234.5);
}

struct StepCase {
    char code;
    int step; // 0.5 ms units
};

// Prints the code as a number, so '0' shows as code_48 and the space stays visible in a failure
// message.
inline std::ostream &operator<<(std::ostream &os, const StepCase &c) { return os << "code_" << int(c.code); }

class CurvesIntervalCode : public ::testing::TestWithParam<StepCase> {};

TEST_P(CurvesIntervalCode, GivesTheTableTimeStep)
{
    FrameFields f;
    f.code = GetParam().code;
    EXPECT_EQ(decode_sample_frame(frame(f)).time_step, GetParam().step) << GetParam().code;
}

// Digits give one step more than their value, so '9' gives 10 steps or 5 ms, while letters follow
// a coarser table up to 'F' at 500 ms. Lower case counts like upper case, and a code outside the
// table falls back to the shortest step, 1.
INSTANTIATE_TEST_SUITE_P(Table, CurvesIntervalCode,
                         ::testing::Values(StepCase{'0', 1}, StepCase{'1', 2}, StepCase{'9', 10}, StepCase{'A', 20},
                                           StepCase{'B', 40}, StepCase{'C', 100}, StepCase{'D', 200},
                                           StepCase{'E', 400}, StepCase{'F', 1000}, StepCase{'f', 1000},
                                           StepCase{'G', 1}, StepCase{' ', 1}));

TEST(CurvesSampleFrame, IdleAndErrorSamplesCarryTheMarkerValues)
{
    const SampleFrame i = decode_sample_frame(idle(7));
    EXPECT_EQ(i.kind, SampleKind::idle);
    EXPECT_EQ(i.torque, 9999999999.0);
    EXPECT_EQ(i.sequence, 7);

    FrameFields e;
    e.torque = "E-OVERLOAD";
    const SampleFrame s = decode_sample_frame(frame(e));
    EXPECT_EQ(s.kind, SampleKind::error);
    EXPECT_EQ(s.torque, 9999999998.0);
    EXPECT_EQ(s.error_text, "E-OVERLOAD");
}

TEST(CurvesSampleFrame, DashesMarkASpeedThatIsNotValid)
{
    FrameFields f;
    f.with_speed = true;
    f.speed = "--        ";
    f.power = "5.0";
    const SampleFrame s = decode_sample_frame(frame(f));
    EXPECT_TRUE(s.has_speed_power);
    EXPECT_FALSE(s.speed_valid);
    // A stopped spindle would read 0 too, so only speed_valid tells the two apart.
    EXPECT_EQ(s.speed, 0);
    const SampleFrame short_frame = decode_sample_frame(frame({}));
    EXPECT_FALSE(short_frame.has_speed_power);
}

TEST(CurvesSampleFrame, FieldsThatAreNoNumbersReadZero)
{
    FrameFields f;
    // A decimal comma is not accepted: the whole field reads 0, not 1 or 1.5.
    f.torque = "1,5";
    f.angle = "abc";
    f.sequence = 0;
    QByteArray bytes = frame(f);
    // Four characters replace four, so the length stays valid and only the number fails to parse.
    bytes.replace(40, 4, "ZZZZ"); // sequence column
    const SampleFrame s = decode_sample_frame(bytes);
    EXPECT_EQ(s.kind, SampleKind::measuring);
    EXPECT_EQ(s.torque, 0);
    EXPECT_EQ(s.angle, 0);
    EXPECT_EQ(s.sequence, 0);
}

TEST(CurvesSampleFrame, FramesOfAnyOtherLengthAreMalformed)
{
    FrameFields with_speed;
    with_speed.with_speed = true;
    with_speed.speed = "1.0";
    // These are 2, 31, 47 and 56 bytes long; the last lies between the two valid lengths of 45 and
    // 66.
    const QByteArray cases[] = {QByteArray("\x06\x08"), frame({}).left(30) + '\x08', frame({}).insert(5, "  "),
                                frame(with_speed).left(55) + '\x08'};
    for (const QByteArray &bytes : cases) {
        const SampleFrame s = decode_sample_frame(bytes);
        EXPECT_EQ(s.kind, SampleKind::malformed) << bytes.size();
        // Error samples carry this same marker, so kind has to be checked to tell them from
        // malformed frames.
        EXPECT_EQ(s.torque, 9999999998.0);
    }
}
