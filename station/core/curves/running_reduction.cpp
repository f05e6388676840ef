#include "core/curves/running_reduction.h"

#include "core/curves/chart_series.h"

#include <cmath>

namespace {

// The smallest power of two above `extent` / buckets: buckets of that width
// nest in those of every larger one.
double width_for(double extent)
{
    int exponent = 0;
    std::frexp(extent / RunningReduction::buckets_over_range, &exponent);
    return std::ldexp(1.0, exponent);
}

} // namespace

void RunningReduction::reset()
{
    width_ = 0;
    points_.clear();
    closed_ = 0;
    run_open_ = false;
    taken_ = 0;
}

void RunningReduction::follow(const ChartSeries &series)
{
    if (series.edit_revision() != edits_ || series.count() < taken_) {
        reset();
        edits_ = series.edit_revision();
    }
    if (series.count() == taken_)
        return;
    const double extent = series.max_x() - series.min_x();
    // Until the curve has an x extent every point is kept; the first extent
    // (or one the buckets no longer cover) sets the width for all points so far.
    if (extent > 0 && std::isfinite(extent) && (width_ == 0 || extent / width_ > buckets_over_range))
        regroup(width_for(extent));
    points_.resize(closed_);
    const double *x = series.xs().data(), *y = series.ys().data();
    for (size_t i = taken_; i < series.count(); ++i)
        take({x[i], y[i], uint32_t(i)});
    taken_ = series.count();
    if (run_open_)
        append_run_picks();
}

void RunningReduction::take(const DecimatedPoint &p)
{
    if (width_ == 0) {
        points_.push_back(p);
        closed_ = points_.size();
        return;
    }
    const double bucket = std::floor(p.x / width_);
    if (!run_open_ || bucket != run_bucket_) {
        close_run();
        run_open_ = true;
        run_bucket_ = bucket;
        first_ = low_ = high_ = last_ = p;
        return;
    }
    // Strictly lower or higher: of equal values the first stays, as in
    // decimate_by_column, so regrouping reduced points picks what the
    // original ones would.
    if (p.y < low_.y)
        low_ = p;
    if (p.y > high_.y)
        high_ = p;
    last_ = p;
}

void RunningReduction::close_run()
{
    if (!run_open_)
        return;
    append_run_picks();
    closed_ = points_.size();
    run_open_ = false;
}

void RunningReduction::append_run_picks()
{
    const bool low_first = low_.index <= high_.index;
    const DecimatedPoint picks[4] = {first_, low_first ? low_ : high_, low_first ? high_ : low_, last_};
    uint32_t previous = 0;
    bool any = false;
    for (const DecimatedPoint &p : picks) {
        if (!any || p.index != previous)
            points_.push_back(p);
        previous = p.index;
        any = true;
    }
}

void RunningReduction::regroup(double width)
{
    points_.resize(closed_);
    if (run_open_)
        append_run_picks();
    std::vector<DecimatedPoint> before;
    before.swap(points_);
    points_.reserve(before.size());
    closed_ = 0;
    run_open_ = false;
    width_ = width;
    // The last run stays open: the next points may continue it.
    for (const DecimatedPoint &p : before)
        take(p);
}
