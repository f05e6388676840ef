#include "core/curves/decimation.h"
#include "core/curves/graph_bands.h"
#include "core/ui/graph_view.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

TEST(CurvesDecimation, ShortCurvesPassUnchanged)
{
    const double x[] = {0, 1, 2}, y[] = {5, 6, 7};
    std::vector<DecimatedPoint> out;
    decimate_by_column(x, y, 3, 0, 2, 100, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].index, 2u);
}

TEST(CurvesDecimation, KeepsExtremesOfEveryColumnInOrder)
{
    std::vector<double> x, y;
    for (int i = 0; i < 100000; ++i) {
        x.push_back(i * 0.001);
        y.push_back(i == 54321 ? 1000.0 : (i == 12345 ? -1000.0 : std::sin(i * 0.01)));
    }
    std::vector<DecimatedPoint> out;
    decimate_by_column(x.data(), y.data(), x.size(), x.front(), x.back(), 500, out);
    EXPECT_LE(out.size(), 4u * 502);
    bool spike = false, dip = false;
    for (size_t i = 0; i < out.size(); ++i) {
        spike |= out[i].index == 54321;
        dip |= out[i].index == 12345;
        if (i > 0) {
            EXPECT_LT(out[i - 1].index, out[i].index); // original order kept
        }
    }
    EXPECT_TRUE(spike);
    EXPECT_TRUE(dip);
    EXPECT_EQ(out.front().index, 0u);
    EXPECT_EQ(out.back().index, 99999u);
}

TEST(CurvesDecimation, CurveRunningBackwardsKeepsItsTurns)
{
    // Angle forwards to 100, back to 50, forwards to 150: the turning points stay.
    std::vector<double> x, y;
    for (int i = 0; i <= 10000; ++i)
        x.push_back(i * 0.01), y.push_back(1);
    for (int i = 1; i <= 5000; ++i)
        x.push_back(100 - i * 0.01), y.push_back(2);
    for (int i = 1; i <= 10000; ++i)
        x.push_back(50 + i * 0.01), y.push_back(3);
    std::vector<DecimatedPoint> out;
    decimate_by_column(x.data(), y.data(), x.size(), 0, 150, 300, out);
    EXPECT_LT(out.size(), 4000u);
    // Each turn is kept to within one pixel column (0.5 here).
    bool turn_at_100 = false, turn_at_50 = false;
    for (const auto &p : out) {
        turn_at_100 |= p.x > 99.5 && p.y == 1;
        turn_at_50 |= p.x < 50.5 && p.y == 2;
    }
    EXPECT_TRUE(turn_at_100);
    EXPECT_TRUE(turn_at_50);
}

struct WindowCase {
    int mode;
    bool positive, negative;
};

inline std::ostream &operator<<(std::ostream &os, const WindowCase &c) { return os << "mode " << c.mode; }

class CurvesToleranceWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CurvesToleranceWindows, FollowTheTriggerModeTable)
{
    const auto w = tolerance_windows(GetParam().mode, 1, 2, 3, 4, false);
    EXPECT_EQ(w.positive.has_value(), GetParam().positive) << GetParam().mode;
    EXPECT_EQ(w.negative.has_value(), GetParam().negative) << GetParam().mode;
}

INSTANTIATE_TEST_SUITE_P(Table, CurvesToleranceWindows,
                         ::testing::Values(WindowCase{0, false, false}, WindowCase{1, true, false},
                                           WindowCase{2, false, true}, WindowCase{3, true, true},
                                           WindowCase{4, true, true}, WindowCase{5, true, true},
                                           WindowCase{6, true, false}, WindowCase{7, false, true},
                                           WindowCase{8, true, true}, WindowCase{9, true, false},
                                           WindowCase{10, false, true}, WindowCase{11, true, true},
                                           WindowCase{12, false, false}, WindowCase{-1, false, false}));

TEST(CurvesToleranceWindows, BandsTargetsAndEmptyCurve)
{
    auto w = tolerance_windows(3, 10, 20, 5, 15, false);
    EXPECT_EQ(*w.positive->target, 15);
    EXPECT_EQ(w.negative->low, -15);
    EXPECT_EQ(w.negative->high, -5);
    EXPECT_EQ(*w.negative->target, -10);
    w = tolerance_windows(3, 20, 20, 15, 5, false);
    EXPECT_FALSE(w.positive->target); // max1 <= min1: no target line
    EXPECT_FALSE(w.negative->target);
    w = tolerance_windows(3, 10, 20, 5, 15, true);
    EXPECT_FALSE(w.positive || w.negative);
}

TEST(CurvesAxis, LeftStepIsRoundInTheDisplayedUnit)
{
    // 0..10 Nm shown in cNm with 2 decimals known: 100 cNm steps.
    EXPECT_NEAR(left_axis_step(-1, 11, 100, 2) * 100, 120, 1e-9);
    EXPECT_NEAR(left_axis_step(0, 1.234567, 1, 2), 0.12, 1e-12);
    EXPECT_NEAR(left_axis_step(0, 1.234567, 1, 255), 0.1234567, 1e-12);
    const AxisRange r = automatic_axis_range(true, 2, 10);
    EXPECT_DOUBLE_EQ(r.min, -1);
    EXPECT_DOUBLE_EQ(r.max, 11);
    EXPECT_DOUBLE_EQ(automatic_axis_range(false, 2, 10).max, 0);
}

TEST(CurvesGraphView, RangesIncludeZeroZoomStaysUndoRestores)
{
    CurveChart model;
    GraphView view(model);
    view.resize(800, 500);
    for (int n = 1; n <= 20; ++n)
        view.set_series_visible(n, n == 2);
    for (int i = 0; i < 100000; ++i)
        model.series(2).add(0.0005 * (i + 1), 2 + 8.0 * i / 99999);
    view.refresh();
    view.refresh();
    EXPECT_DOUBLE_EQ(view.yAxis->range().lower, -1);
    EXPECT_DOUBLE_EQ(view.yAxis->range().upper, 11);
    EXPECT_LT(view.drawn_points(2), 4000);
    view.zoom_to(1, 2, 3, 4);
    model.series(2).add(60, 50);
    view.refresh();
    EXPECT_TRUE(view.zoomed());
    EXPECT_DOUBLE_EQ(view.yAxis->range().upper, 4);
    view.undo_zoom();
    EXPECT_FALSE(view.zoomed());
    EXPECT_DOUBLE_EQ(view.yAxis->range().upper, 55);
}

TEST(CurvesGraphView, PointAtFindsTheNearestVisibleTorquePoint)
{
    CurveChart model;
    GraphView view(model);
    view.resize(800, 500);
    for (int n = 1; n <= 20; ++n)
        view.set_series_visible(n, n == 1);
    for (int i = 0; i <= 100; ++i)
        model.series(1).add(i, i);
    view.refresh();
    view.refresh();
    const QPointF at(view.xAxis->coordToPixel(40), view.yAxis->coordToPixel(40));
    const auto hit = view.point_at(at);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, 1);
    EXPECT_EQ(hit->second, 40);
    EXPECT_FALSE(view.point_at(QPointF(at.x(), at.y() + 100)));
}

TEST(CurvesGraphView, CoalescedRefreshesDrawTheLastSamplesAfterTheyStop)
{
    CurveChart model;
    GraphView view(model);
    view.resize(800, 500);
    for (int n = 1; n <= 20; ++n)
        view.set_series_visible(n, n == 2);
    // Batches as the ticks bring them, with an immediate refresh (a unit
    // change, say) in between: the request after it is not lost.
    int added = 0;
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 20; ++i, ++added)
            model.series(2).add(0.0005 * added, added % 7);
        view.schedule_refresh();
        if (batch == 5)
            view.refresh();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(added, 200);
    EXPECT_TRUE(brisvane_test::wait_until([&] { return view.drawn_points(2) == 200; }, std::chrono::seconds(30)));
}
