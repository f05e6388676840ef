/*
 * Checks how raw parameter values become shown texts and how typed texts become raw values again,
 * and how the parameter tables behave on a new connection. A type code, looked up by parameter
 * number, picks the conversion; a ParamTextContext supplies the torque scale, the unit texts and
 * the calibration value it needs. The fixture builds a fresh context for each test, because some
 * tests alter it.
 */
#include "core/values/units.h"
#include "core/link/param_tables.h"
#include "parameters/param_types.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct LinkParamTypes : ::testing::Test {
    TorqueScale scale;
    ParamTextContext ctx;
    void SetUp() override
    {
        // With this range a raw 32000 stands for the full 20 Nm, which makes 1600 counts per Nm in
        // the cases below.
        scale.set_range(20, 128); // full scale 20 Nm
        scale.set_unit(unit_type_torque, 3);
        // The context keeps only a pointer, so the scale has to live as long as the context is
        // used; here both are members of the fixture.
        ctx.scale = &scale;
        ctx.angle_unit_string = QString::fromUtf8("°");
        ctx.off_text = "Off";
        ctx.cal_parameter_0 = 1310720; // 10 x 2^17
    }
    static Param_t entry(int32_t value, int32_t min = 0, int32_t max = 65535)
    {
        Param_t p;
        p.Value = value;
        p.min = min;
        p.max = max;
        return p;
    }
};

TEST_F(LinkParamTypes, TypeCodeTables)
{
    // The same number can have different types in the two tables: 0x03 is a torque among the
    // parameters (code 1) but an offset deviation among the calibration values (code 11).
    const std::vector<std::pair<int, int>> p{{0x00, 1}, {0x01, 2}, {0x02, 0}, {0x03, 1}, {0x06, 1}, {0x07, 8},
                                             {0x08, 7}, {0x09, 7}, {0x0A, 9}, {0x0B, 1}, {0x18, 10}, {0xF0, 0}};
    for (auto [n, code] : p)
        EXPECT_EQ(params_type[size_t(n)], code) << n;
    const std::vector<std::pair<int, int>> c{{0x00, 0}, {0x03, 11}, {0x04, 4}, {0x06, 3}, {0x0B, 5},
                                             {0x0C, 6}, {0xF0, 200}, {0xF1, 200}, {0xF2, 0}};
    for (auto [n, code] : c)
        EXPECT_EQ(calib_params_type[size_t(n)], code) << n;
}

TEST_F(LinkParamTypes, ShownTextsAndUnitLabels)
{
    struct Case {
        int code;
        int32_t value;
        const char *shown;
        const char *label;
    };
    // Codes 2, 7 and 9 count in tenths and 6 in hundredths. The exponent is stored with 128 added,
    // so 126 shows as -2, and for code 5 a raw 32768 would be 100 %, so 16384 shows as 50. Codes 8
    // and 10 show the off text for 0, and code 11 leaves out its percentage there.
    const std::vector<Case> cases{
        {0, -7, "-7", ""},
        {1, 32000, "20.000", "Nm"},
        {1, 16000, "10.000", "Nm"},
        {2, 15, "1.5", "s"},
        {3, 126, "-2", "*10^x"},
        {4, 1024, "1024", "inc./rd."},
        {5, 16384, "50.000", "%"},
        {6, 1234, "12.34", "%"},
        {7, 905, "90.5", "°"},
        {8, 0, "Off", "Nm"},
        {8, 32000, "20.000", "Nm"},
        {9, 1234, "123.4", "rpm"},
        {10, 0, "Off", ""},
        {10, 5, "5", ""},
        {11, 32, "32 (1.00%)", ""},
        {11, 0, "0", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(param_shown_text(c.code, entry(c.value), ctx), QString::fromUtf8(c.shown)) << c.code << " " << c.value;
        EXPECT_EQ(param_unit_label(c.code, ctx), QString::fromUtf8(c.label)) << c.code;
    }
    ctx.force_sensor = true;
    EXPECT_EQ(param_unit_label(9, ctx), QString::fromUtf8("µm/s"));
}

TEST_F(LinkParamTypes, TypedTextToRawValue)
{
    struct Case {
        const char *name;
        int code;
        const char *typed;
        int32_t min, max;
        std::optional<int32_t> raw; // nothing: the text is refused
    };
    // Text that is no number is refused, while a number out of range is clamped: 30 Nm would be
    // 48000 and becomes the maximum 32000. Several refused rows have a minimum other than 0, so
    // that a refusal cannot be mistaken for a clamped value. Ties go to the even neighbour: 2.25 s
    // is 22.5 tenths and gives 22. A number too large for 32 bits gives the minimum, not the
    // maximum.
    const std::vector<Case> cases{
        {"plain decimal", 0, "45", 0, 65535, 45},
        {"plain hex", 0, "$1F", 0, 65535, 31},
        {"plain with a blank inside is no number", 0, "4 5", 3, 65535, std::nullopt},
        {"blanks around a number", 0, " 45 ", 0, 65535, 45},
        {"empty is no number", 0, "", 3, 65535, std::nullopt},
        {"plain decimal fraction is no integer", 0, "4.5", 0, 65535, std::nullopt},
        {"torque with a typo", 1, "2.5x", 0, 65535, std::nullopt},
        {"torque", 1, "10", 0, 65535, 16000},
        {"torque clamped to max", 1, "30", 0, 32000, 32000},
        {"time rounds half to even", 2, "2.25", 0, 65535, 22},
        {"time", 2, "1.5", 0, 65535, 15},
        {"exponent", 3, "-2", 0, 255, 126},
        {"encoder", 4, "1024", 0, 65535, 1024},
        {"scaling percent", 5, "50", 0, 65535, 16384},
        {"hundredths half to even", 6, "12.345", 0, 65535, 1234},
        {"angle clamped to min", 7, "-5", 0, 65535, 0},
        {"off text in any case", 8, "oFF", 0, 65535, 0},
        {"torque or off as torque", 8, "5", 0, 65535, 8000},
        {"speed", 9, "12.3", 0, 65535, 123},
        {"number or off", 10, "7", 0, 65535, 7},
        {"offset deviation percent", 11, "1.00%", 0, 65535, 32},
        {"offset deviation percent before a blank", 11, "1.00% (old)", 0, 65535, 32},
        {"offset deviation counts", 11, "45 (0.14%)", 0, 65535, 45},
        {"offset deviation unreadable percent is no number", 11, "abc%", 9, 65535, std::nullopt},
        {"offset deviation text after the percent is no number", 11, "1%x", 9, 65535, std::nullopt},
        {"offset deviation unreadable counts", 11, "4x", 9, 65535, std::nullopt},
        {"number or off takes its off text", 10, "OFF", 0, 65535, 0},
        {"number or off with a typo", 10, "7s", 0, 65535, std::nullopt},
        {"exponent with a typo", 3, "-2-", 0, 255, std::nullopt},
        {"off is no number for a time", 2, "Off", 0, 65535, std::nullopt},
        {"non-Latin digits are no number", 2, "\u0661", 0, 65535, std::nullopt},
        {"outside 32 bits gives min", 2, "1e300", 4, 65535, 4},
        {"comma is no decimal point", 2, "1,5", 2, 65535, std::nullopt},
    };
    for (const Case &c : cases) {
        Param_t p = entry(0, c.min, c.max);
        EXPECT_EQ(param_raw_from_text(c.code, QString::fromUtf8(c.typed), p, ctx), c.raw) << c.name;
    }
}

TEST_F(LinkParamTypes, TorqueWithoutAKnownRangeGivesMin)
{
    // A scale without a range cannot convert a torque, so typing falls back to the entry's minimum
    // and showing gives an empty text.
    TorqueScale no_range;
    ctx.scale = &no_range;
    EXPECT_EQ(param_raw_from_text(1, "10", entry(0, 17, 65535), ctx), 17);
    EXPECT_EQ(param_raw_from_text(8, "10", entry(0, 17, 65535), ctx), 17);
    EXPECT_EQ(param_shown_text(1, entry(100), ctx), QString());
    // The percentage of an offset deviation is relative to this value; with 0 there is nothing to
    // convert from, and the minimum 5 is used.
    ctx.cal_parameter_0 = 0;
    EXPECT_EQ(param_raw_from_text(11, "1%", entry(0, 5, 65535), ctx), 5);
}

TEST_F(LinkParamTypes, TextEntriesArePaddedOrCutTo16)
{
    Param_t p;
    // Code 200 takes the text as it is and fits it to 16 characters: "abc" gains 13 blanks, and
    // the 20-character text below loses its last four.
    apply_typed_text(200, p, "abc", ctx);
    EXPECT_EQ(p.text, "abc             ");
    apply_typed_text(200, p, "0123456789abcdefXYZW", ctx);
    EXPECT_EQ(p.text, "0123456789abcdef");
    Param_t n = entry(0, 0, 100);
    EXPECT_TRUE(apply_typed_text(2, n, "3.3", ctx));
    EXPECT_EQ(n.Value, 33);
    EXPECT_FALSE(apply_typed_text(2, n, "3.3.", ctx)) << "a refused text leaves the entry as it was";
    EXPECT_EQ(n.Value, 33);
}

TEST(LinkParamTables, ResetOnConnectKeepsTexts)
{
    ParamTable t{};
    t[3].Value = 9;
    t[3].original_value = 8;
    t[3].implemented = true;
    t[0xF2].text = "old sensor text ";
    t[0xF2].original_text = "old sensor text ";
    // Values, limits and the implemented marks go back to their defaults. Text and original text
    // both stay and still match, so the kept text is not taken for a change to upload.
    reset_for_connect(t);
    EXPECT_EQ(t[3].Value, 0);
    EXPECT_EQ(t[3].original_value, 0);
    EXPECT_FALSE(t[3].implemented);
    EXPECT_EQ(t[3].min, 0);
    EXPECT_EQ(t[3].max, 65535);
    EXPECT_EQ(t[0xF2].text, "old sensor text ");
    EXPECT_FALSE(upload_pending(t, 0xF2));
    t[4].Value = 1;
    EXPECT_TRUE(upload_pending(t, 4)); // implemented is not consulted
    // 0xFF is the number that asks for the list of entries, so it never counts as an upload.
    EXPECT_FALSE(upload_pending(t, 0xFF));
}

TEST(LinkParamTables, SensorTypeMeaning)
{
    // Together the two loops cover the types 0 to 9; the torque types do not form one unbroken
    // range, so a simple comparison would not do.
    for (int v : {0, 1, 4, 6, 8})
        EXPECT_TRUE(sensor_type_is_torque(v)) << v;
    for (int v : {2, 3, 5, 7, 9})
        EXPECT_FALSE(sensor_type_is_torque(v)) << v;
}

} // namespace
