// The editor's arithmetic: steps, tolerance windows, compensation cells,
// the offset button and the auto-repeat schedule.
#include "parameters/param_editor.h"
#include "parameters/param_pages.h"
#include "parameters/param_types.h"

#include "core/values/units.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// An implemented parameter whose value equals its original, so no change is pending. The arguments
// are value, lower limit and upper limit.
Param_t entry(int32_t v, int32_t lo, int32_t hi)
{
    Param_t e;
    e.implemented = true;
    e.Value = e.original_value = v;
    e.min = lo;
    e.max = hi;
    return e;
}
} // namespace

TEST(ParamEditor, ControlNamesGiveTableAndNumber)
{
    // The number is written as two upper-case hex digits: 3 gives "03" and 0xF0 gives "F0".
    // Parsing "0A" below gives 10 back.
    EXPECT_EQ(param_control_name("ed", ParamTableKind::calib, 3), "ed_cp_03");
    EXPECT_EQ(param_control_name("gb", ParamTableKind::params, 0xF0), "gb_pp_F0");
    const auto ref = parse_param_control_name("bu_cp_0A");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->kind, "bu");
    EXPECT_EQ(ref->table, ParamTableKind::calib);
    EXPECT_EQ(ref->number, 10);
    // An unknown table, a digit that is not hex, three digits, a name without the pattern, and a
    // missing separator with a trailing letter.
    for (const char *bad : {"ed_xp_03", "ed_pp_0G", "ed_pp_003", "btnParamSave", "ed_cp03x"})
        EXPECT_FALSE(parse_param_control_name(bad)) << bad;
}

TEST(ParamEditor, EveryListedNumberHasOneGroup)
{
    QStringList names;
    for (const auto *pages : {&parameter_sub_pages(), &calibration_sub_pages()})
        for (const ParamSubPageDescriptor &page : *pages)
            for (const ParamGroupDescriptor &g : page.groups)
                names << param_control_name("gb", page.table, g.number);
    // A set drops duplicates, so equal sizes mean that no table and number appear twice.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
    // The fixed total has to be changed along with the page descriptions when a group is added or
    // removed.
    EXPECT_EQ(names.size(), 30 + 26);
}

TEST(ParamEditor, UpAndDownSteps)
{
    TorqueScale unknown;
    TorqueScale range;
    range.set_range(50, 128); // 50 Nm
    range.set_unit(unit_type_torque, 3);
    // Unknown range: one raw count, never a run to the limit.
    EXPECT_EQ(param_step(entry(10, 0, 32000), param_code::torque, true, unknown), 11);
    EXPECT_EQ(param_step(entry(10, 0, 32000), param_code::torque_or_off, false, unknown), 9);
    // Known range: the next raw value whose shown text differs.
    const Param_t t = entry(800, 0, 32000);
    const int32_t next = param_step(t, param_code::torque, true, range);
    EXPECT_GT(next, 800);
    EXPECT_NE(range.get_torque_string(next), range.get_torque_string(800));
    // The value just below `next` still shows the old text, so the step stops at the first raw
    // value that looks different and skips none.
    EXPECT_EQ(range.get_torque_string(next - 1), range.get_torque_string(800));
    // Other codes: one count within the limits.
    EXPECT_EQ(param_step(entry(5, 0, 5), param_code::plain, true, range), 5);
    EXPECT_EQ(param_step(entry(0, 0, 5), param_code::plain, false, range), 0);
}

TEST(ParamEditor, ToleranceWindow)
{
    TorqueScale scale;
    scale.set_range(50, 128);
    scale.set_unit(unit_type_torque, 3);
    const ToleranceWindow w = tolerance_window(entry(1000, 0, 32000), entry(1200, 0, 32000), scale, "Nm");
    // The target is the middle of 1000 and 1200, so 1100. The deviation is 100 / 1100, rounded to
    // 0.0909 and shown as 9.09%.
    EXPECT_DOUBLE_EQ(w.deviation, 0.0909);
    EXPECT_EQ(w.deviation_text, QString::fromUtf8("\u00B19.09%"));
    EXPECT_EQ(w.target_text, scale.get_torque_string(1100) + " Nm");
    Param_t missing = entry(1200, 0, 32000);
    missing.implemented = false;
    // A lower limit above the upper one, or a limit that is not implemented, gives dashes and
    // zeros instead of a window.
    for (const ToleranceWindow &none : {tolerance_window(entry(1200, 0, 32000), entry(1000, 0, 32000), scale, "Nm"),
                                        tolerance_window(entry(1000, 0, 32000), missing, scale, "Nm")}) {
        EXPECT_EQ(none.combined(), "---- ----");
        EXPECT_EQ(none.target, 0);
        EXPECT_EQ(none.deviation, 0);
    }
}

TEST(ParamEditor, CompensationCellsAreTakenOnlyAsNumbersWithinTheLimits)
{
    // The cell shows the raw value less 32767, so 12 is stored as 32779. "-32768" would give -1
    // and "32769" would give 65536, both just outside the limits of 0 to 65535.
    const Param_t e = entry(32767, 0, 65535);
    EXPECT_EQ(compensation_cell_text(e), "0");
    EXPECT_EQ(compensation_raw_from_cell("-32767", e), 0);
    EXPECT_EQ(compensation_raw_from_cell(" 12 ", e), 32779);
    EXPECT_FALSE(compensation_raw_from_cell("abc", e));
    EXPECT_FALSE(compensation_raw_from_cell("", e));
    EXPECT_FALSE(compensation_raw_from_cell("-32768", e));
    EXPECT_FALSE(compensation_raw_from_cell("32769", e));
}

TEST(ParamEditor, OffsetButtonArithmetic)
{
    EXPECT_EQ(max_offset_deviation(20000), 20971);
    // The sign of the offset carries over to the result. A zero offset gives no value at all, so
    // callers have to check before using it.
    EXPECT_EQ(max_offset_deviation(-3), -139810133);
    EXPECT_FALSE(max_offset_deviation(0));
    EXPECT_EQ(default_offset(1001, 500), 2);
    EXPECT_EQ(default_offset(-1001, 500), -2);
    EXPECT_FALSE(default_offset(0, 0));
}

TEST(ParamEditor, AutoRepeatWaitsShorten)
{
    // Four waits of 300 ms, then each is half the one before in whole numbers (75 gives 37), down
    // to 2 ms, where it stays. Steps count from 1, hence the index `step - 1`.
    const int expected[] = {300, 300, 300, 300, 150, 75, 37, 18, 9, 4, 2, 2, 2};
    for (int step = 1; step <= 13; ++step)
        EXPECT_EQ(auto_repeat_wait_ms(step), expected[step - 1]) << "step " << step;
    // At size 17 the text measures 85 and fits into 100. In the next line not even 6 fits into 5,
    // yet 6 is returned, so the result can be wider than the space.
    EXPECT_EQ(fitting_font_size(100, [](int size) { return size * 5; }), 17);
    EXPECT_EQ(fitting_font_size(5, [](int size) { return size; }), 6);
}
