/*
 * Checks how long curves are thinned for drawing and how the graph view shows them.
 * decimate_by_column reduces a whole curve at once and serves as the yardstick for
 * RunningReduction, which follows a growing ChartSeries step by step and must end with the same
 * points. The view tests fill a CurveChart, refresh a GraphView on it and read back axis ranges,
 * hits and drawn points. Between them stand the tolerance windows and axis steps, checked as plain
 * calculations.
 */
#include "core/curves/decimation.h"
#include "core/curves/graph_bands.h"
#include "core/curves/running_reduction.h"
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
        // Sample 54321 lies at x 54.321, inside column 271 of about 0.2 width. It is neither the
        // first nor the last of that column's roughly 200 samples, so it survives only as an
        // extreme; the same goes for the dip.
        y.push_back(i == 54321 ? 1000.0 : (i == 12345 ? -1000.0 : std::sin(i * 0.01)));
    }
    std::vector<DecimatedPoint> out;
    decimate_by_column(x.data(), y.data(), x.size(), x.front(), x.back(), 500, out);
    // Four points a column allow for first, lowest, highest and last; two columns are slack.
    EXPECT_LE(out.size(), 4u * 502);
    bool spike = false, dip = false;
    for (size_t i = 0; i < out.size(); ++i) {
        spike |= out[i].index == 54321;
        dip |= out[i].index == 12345;
        if (i > 0) {
            // Strictly rising indices also rule out a point that is kept twice, say as both first
            // and lowest of its column.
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
    // y numbers the pass, 1, 2 or 3. The columns between 50 and 100 are crossed three times, and
    // only y tells which pass a kept point belongs to.
    for (int i = 0; i <= 10000; ++i)
        x.push_back(i * 0.01), y.push_back(1);
    for (int i = 1; i <= 5000; ++i)
        x.push_back(100 - i * 0.01), y.push_back(2);
    for (int i = 1; i <= 10000; ++i)
        x.push_back(50 + i * 0.01), y.push_back(3);
    std::vector<DecimatedPoint> out;
    decimate_by_column(x.data(), y.data(), x.size(), 0, 150, 300, out);
    // The three passes cross about 200, 100 and 200 columns, so at four points each some 2000 of
    // the 25001 points may stay.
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

// A curve over angle that turns back now and then, with flat stretches
// (equal values) and a spike; x on a quarter grid so that bucket and column
// edges fall on exact values.
void add_turning_curve(ChartSeries &s, int from, int to)
{
    // Each point depends on `i` alone, so adding 0 to 10 and then 10 to 20 gives the same curve as
    // adding 0 to 20 at once. The growth tests rely on this.
    for (int i = from; i < to; ++i) {
        const int leg = i / 3000;
        // Every third leg runs back: leg 1 climbs from 3000 to 4499.5, leg 2 falls from 3000 to
        // 2250.25. After the division by 4 the values are multiples of 1/16, which a double holds
        // exactly.
        const double x = leg % 3 == 2 ? 3000.0 * (leg - 1) - (i % 3000) * 0.25 : 3000.0 * leg + (i % 3000) * 0.5;
        // The spike falls into a flat block, as 70001 / 40 is 1750 and divisible by 5.
        const double y = i == 70001 ? 500.0 : ((i / 40) % 5 == 0 ? 1.0 : std::sin(i * 0.37) * 10);
        s.add(x / 4, y);
    }
}

// What one reduction of every original point gives with pixel columns laid
// on the buckets.
std::vector<DecimatedPoint> reduced_at_once(const ChartSeries &s, double width)
{
    // Columns start at a multiple of `width`, which must be above 0. With width 4 and x from 5 to
    // 18, x_min is 4 and 4 columns reach to 20, so the highest x lies inside the last column and
    // each column is exactly one width.
    const double x_min = std::floor(s.min_x() / width) * width;
    const int columns = int((s.max_x() - x_min) / width) + 1;
    std::vector<DecimatedPoint> out;
    decimate_by_column(s.xs().data(), s.ys().data(), s.count(), x_min, x_min + columns * width, columns, out);
    return out;
}

std::vector<uint32_t> indices(const std::vector<DecimatedPoint> &points)
{
    std::vector<uint32_t> out;
    for (const DecimatedPoint &p : points)
        out.push_back(p.index);
    return out;
}

TEST(CurvesRunningReduction, GrowingInStepsGivesWhatOneReductionOfAllPointsGives)
{
    ChartSeries s;
    RunningReduction running;
    // A flat start (no x extent yet), then steps of many sizes: the buckets
    // widen several times on the way.
    for (int i = 0; i < 50; ++i)
        s.add(0, i % 3);
    running.follow(s);
    // While all x are equal no width can be derived: it stays 0 and every point is kept.
    EXPECT_EQ(running.bucket_width(), 0);
    EXPECT_EQ(running.points().size(), 50u);
    const int steps[] = {1, 1, 7, 300, 1, 4000, 25000, 3, 90000, 1, 1, 200000, 17};
    int count = 50;
    for (int step : steps) {
        add_turning_curve(s, count, count + step);
        count += step;
        running.follow(s);
        running.follow(s); // nothing new: nothing changes
    }
    const double width = running.bucket_width();
    ASSERT_GT(width, 0);
    EXPECT_LE((s.max_x() - s.min_x()) / width, RunningReduction::buckets_over_range);
    const std::vector<DecimatedPoint> expected = reduced_at_once(s, width);
    // Without a real reduction both lists would simply hold all points and the comparison would
    // prove nothing.
    ASSERT_GT(s.count(), expected.size() * 4); // a reduction took place
    EXPECT_EQ(indices(running.points()), indices(expected));
}

TEST(CurvesRunningReduction, StartsOverWhenPointsAlreadyTakenChange)
{
    ChartSeries s;
    RunningReduction running;
    add_turning_curve(s, 0, 100000);
    running.follow(s);
    // The number of points stays the same, so growth alone can't reveal this change. At -900 the
    // point is the lowest of its bucket and must appear in the result.
    s.set(5000, s.x(5000), -900); // a point deep inside the curve
    running.follow(s);
    EXPECT_EQ(indices(running.points()), indices(reduced_at_once(s, running.bucket_width())));
    // The series is now shorter than what was already taken in, which must also start the
    // reduction over.
    s.clear();
    add_turning_curve(s, 0, 10);
    running.follow(s);
    EXPECT_EQ(running.points().size(), 10u);
}

// One row of the trigger mode table: which of the two tolerance windows the mode shows.
struct WindowCase {
    int mode;
    bool positive, negative;
};

// Lets GoogleTest print the mode of a failing case instead of the raw bytes of the struct.
inline std::ostream &operator<<(std::ostream &os, const WindowCase &c) { return os << "mode " << c.mode; }

class CurvesToleranceWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CurvesToleranceWindows, FollowTheTriggerModeTable)
{
    const auto w = tolerance_windows(GetParam().mode, 1, 2, 3, 4, false);
    EXPECT_EQ(w.positive.has_value(), GetParam().positive) << GetParam().mode;
    EXPECT_EQ(w.negative.has_value(), GetParam().negative) << GetParam().mode;
}

// Modes 0, 12 and -1 show no window; the last two check values beyond the table's ends.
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
    // Limits 10 to 20 give the target 15 in the middle. The second pair, 5 to 15, is mirrored
    // below zero: -15 to -5 with target -10.
    auto w = tolerance_windows(3, 10, 20, 5, 15, false);
    EXPECT_EQ(*w.positive->target, 15);
    EXPECT_EQ(w.negative->low, -15);
    EXPECT_EQ(w.negative->high, -5);
    EXPECT_EQ(*w.negative->target, -10);
    w = tolerance_windows(3, 20, 20, 15, 5, false);
    EXPECT_FALSE(w.positive->target); // max1 <= min1: no target line
    EXPECT_FALSE(w.negative->target);
    // The last argument marks an empty curve and suppresses both windows, though mode 3 otherwise
    // shows them.
    w = tolerance_windows(3, 10, 20, 5, 15, true);
    EXPECT_FALSE(w.positive || w.negative);
}

// The step is a tenth of the range, rounded in the displayed unit: -1 to 11 gives 1.2, or 120
// after the factor 100. With 2 decimals 1.234567 gives 0.12, while 255 decimals leave 0.1234567 as
// it is.
TEST(CurvesAxis, LeftStepIsRoundInTheDisplayedUnit)
{
    // 0..10 Nm shown in cNm with 2 decimals known: 100 cNm steps.
    EXPECT_NEAR(left_axis_step(-1, 11, 100, 2) * 100, 120, 1e-9);
    EXPECT_NEAR(left_axis_step(0, 1.234567, 1, 2), 0.12, 1e-12);
    EXPECT_NEAR(left_axis_step(0, 1.234567, 1, 255), 0.1234567, 1e-12);
    // Zero is taken into the range, then a tenth is added at both ends: 2 to 10 becomes 0 to 10
    // and then -1 to 11.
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
    // The new point lies outside the zoomed area and must not move the axes. It counts once the
    // zoom is undone: 0 to 50 plus a tenth gives the upper end 55.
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
    // Pixel positions depend on the axis ranges, so they are computed only after the refreshes.
    const QPointF at(view.xAxis->coordToPixel(40), view.yAxis->coordToPixel(40));
    const auto hit = view.point_at(at);
    ASSERT_TRUE(hit);
    // The hit is a pair of series number and point index.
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
    // The last scheduled refresh may come after the loop, so the test waits for it. 200 points are
    // few enough to be drawn unreduced.
    EXPECT_TRUE(brisvane_test::wait_until([&] { return view.drawn_points(2) == 200; }, std::chrono::seconds(30)));
}

namespace {
QCPCurve *drawn_curve(GraphView &view, int n)
{
    // Finds the curve by its plottable name. The result is null for an unknown number, and
    // drawn_max_y doesn't check for that.
    for (int i = 0; i < view.plottableCount(); ++i)
        if (view.plottable(i)->name() == QStringLiteral("Series%1").arg(n))
            return qobject_cast<QCPCurve *>(view.plottable(i));
    return nullptr;
}
double drawn_max_y(GraphView &view, int n)
{
    bool found = false;
    return drawn_curve(view, n)->data()->valueRange(found).upper;
}
} // namespace

TEST(CurvesGraphView, LongGrowingCurveKeepsItsPeaksAndZoomShowsEveryPoint)
{
    CurveChart model;
    GraphView view(model);
    view.resize(800, 500);
    for (int n = 1; n <= 20; ++n)
        view.set_series_visible(n, n == 1);
    ChartSeries &s = model.series(1);
    // Recorded and drawn in ticks, as while recording.
    int count = 0;
    // The spike arrives in tick 23 and must outlast the remaining 76 ticks, in which the curve
    // grows to 300000 points.
    for (int tick = 0; tick < 100; ++tick) {
        add_turning_curve(s, count, count + 3000);
        count += 3000;
        view.refresh();
    }
    EXPECT_LT(view.drawn_points(1), 8000);
    EXPECT_DOUBLE_EQ(drawn_max_y(view, 1), 500); // the spike of sample 70001
    // It shares its x with the sample before it, so the peak has to be drawn although no later
    // point follows.
    s.add(s.x(count - 1), 800);                   // the newest sample is a peak
    view.refresh();
    EXPECT_DOUBLE_EQ(drawn_max_y(view, 1), 800);
    // Zoomed in to a few samples' width: the original points are drawn.
    const double x = s.x(70001);
    view.zoom_to(x - 1, x + 1, -20, 600);
    view.refresh();
    // Around the spike the curve runs back in steps of 1/16, so x - 1 to x + 1 holds 33 samples.
    // More may be drawn, as points just outside the view can be included.
    int in_view = 0;
    for (size_t i = 0; i < s.count(); ++i)
        in_view += s.x(i) >= x - 1 && s.x(i) <= x + 1;
    EXPECT_GE(view.drawn_points(1), in_view);
    EXPECT_GE(drawn_max_y(view, 1), 500);
}
