/*
 * Checks how the snug point and peak of a torque curve are found and how an operator moves the
 * snug by hand. evaluate_snug looks at one series and returns sample indexes; SnugEditor keeps
 * such indexes for a chart and mirrors them in marker series 17 and 18. Editing depends on order:
 * evaluate with markers shown, then start_editing, and only then do steps move anything.
 */
#include "core/curves/snug_torque.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace {
ChartSeries curve(const std::vector<double> &torques)
{
    ChartSeries s;
    for (size_t i = 0; i < torques.size(); ++i)
        s.add(0.001 * double(i + 1), torques[i]);
    return s;
}

void fill_actual(CurveChart &chart, const std::vector<double> &torques)
{
    // Both series get the same torques, so an index names one sample in both: sample 1 is at angle
    // 10 and time 0.002.
    for (size_t i = 0; i < torques.size(); ++i) {
        chart.series(1).add(double(i) * 10, torques[i]);
        chart.series(2).add(0.001 * double(i + 1), torques[i]);
    }
}
} // namespace

struct SnugCase {
    const char *name;
    std::vector<double> torques;
    int snug, peak;
};

inline std::ostream &operator<<(std::ostream &os, const SnugCase &c) { return os << c.name; }

class SnugEvaluation : public ::testing::TestWithParam<SnugCase> {};

TEST_P(SnugEvaluation, FindsPeakAndStartOfTheFinalRise)
{
    const auto r = evaluate_snug(curve(GetParam().torques));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->peak_index, GetParam().peak) << GetParam().name;
    EXPECT_EQ(r->snug_index, GetParam().snug) << GetParam().name;
    EXPECT_DOUBLE_EQ(r->snug_torque, GetParam().torques[size_t(GetParam().snug)]);
}

// The snug is the earliest sample from which torque rises strictly up to the peak. In {1, 0, 2, 2,
// 3, 4} the peak is 5; going back, 3 and 2 are lower, but the next 2 is equal, so the snug is 3.
INSTANTIATE_TEST_SUITE_P(
    Table, SnugEvaluation,
    ::testing::Values(SnugCase{"rises to the last sample", {1, 2, 3, 4, 5}, 0, 4},
                      SnugCase{"maximum twice: first one is the peak", {0, 3, 1, 2, 3, 0}, 0, 1},
                      SnugCase{"plateau before the peak", {1, 0, 2, 2, 3, 4}, 3, 5},
                      SnugCase{"dip before the final rise", {0, 2, 1, 1.5, 4, 3}, 2, 4},
                      SnugCase{"single sample", {7}, 0, 0},
                      SnugCase{"negative curve peaks at its largest value", {-1, -3, -2}, 0, 0}));

TEST(SnugEvaluation, EmptyCurveGivesNothing) { EXPECT_FALSE(evaluate_snug(ChartSeries{})); }

TEST(SnugEvaluation, EqualTimesCountARiseAsRising)
{
    ChartSeries s;
    s.add(0.001, 1);
    // Two samples share a time, so a slope would divide by zero. The rise from 2 to 3 still counts
    // and the snug reaches sample 0.
    s.add(0.002, 2);
    s.add(0.002, 3);
    EXPECT_EQ(evaluate_snug(s)->snug_index, 0);
}

TEST(SnugEditor, MarkersOnlyWhenShownAndEditingMovesPointZero)
{
    CurveChart chart;
    fill_actual(chart, {0, 2, 1, 1.5, 4, 3});
    SnugEditor hidden(chart);
    // The evaluation succeeds without markers, but editing needs them and stays off.
    ASSERT_TRUE(hidden.evaluate(false));
    EXPECT_TRUE(chart.series(17).empty());
    EXPECT_FALSE(hidden.edit_enabled());
    EXPECT_FALSE(hidden.start_editing());

    SnugEditor ed(chart);
    ed.evaluate(true);
    ASSERT_EQ(chart.series(18).count(), 2u);
    EXPECT_FALSE(ed.step_left()); // not editing yet
    ASSERT_TRUE(ed.start_editing());
    EXPECT_TRUE(ed.manual_snug());
    // The evaluated snug is sample 2, so one step left gives sample 1: torque 2.0 at angle 10.
    EXPECT_TRUE(ed.step_left());
    EXPECT_EQ(ed.snug_point(), 1);
    EXPECT_DOUBLE_EQ(chart.series(18).y(0), 2.0);
    EXPECT_DOUBLE_EQ(chart.series(17).x(0), 10.0);
    EXPECT_DOUBLE_EQ(ed.snug_torque(), 2.0);
    EXPECT_DOUBLE_EQ(chart.series(18).y(1), 4.0); // the peak marker never moves

    EXPECT_TRUE(ed.step_left());
    EXPECT_FALSE(ed.step_left()); // at 0
    EXPECT_FALSE(ed.place_at(4)); // the peak index by click: refused
    EXPECT_TRUE(ed.place_at(3));
    // A step may put the snug on the peak itself, which placing it directly may not.
    EXPECT_TRUE(ed.step_right());
    EXPECT_EQ(ed.snug_point(), 4);
    EXPECT_FALSE(ed.step_right()); // at the peak
}

TEST(SnugEditor, AStaleIndexNeverReachesIntoANewShorterCurve)
{
    CurveChart chart;
    fill_actual(chart, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    SnugEditor ed(chart);
    ed.evaluate(true);
    ed.start_editing();
    // The chart is refilled behind the editor's back, without a new evaluation, so its indexes
    // still describe the ten-sample curve.
    chart.clear_set(SeriesSet::actual);
    fill_actual(chart, {0, 1});
    EXPECT_TRUE(ed.step_right());
    EXPECT_FALSE(ed.step_right()); // old max_point 9, but the curve holds 2 samples
    // A loaded curve without marker indexes resets both to 0 and ends editing.
    ed.adopt_loaded(std::nullopt, std::nullopt);
    EXPECT_EQ(ed.snug_point(), 0);
    EXPECT_EQ(ed.max_point(), 0);
    EXPECT_FALSE(ed.editing());
}
