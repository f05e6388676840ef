#pragma once

#include "core/curves/decimation.h"

#include <cstddef>
#include <vector>

class ChartSeries;

// A growing series kept reduced as it grows, so that a view redrawn many
// times a second reduces only the samples that arrived since, not the whole
// curve again. Points are grouped by buckets of x (a power of two wide, at
// least `buckets_over_range` of them over the series' x extent); consecutive
// points in one bucket become at most four (first, lowest, highest, last,
// in their order), as decimate_by_column does per pixel column. When the
// curve outgrows the buckets they double in width and the reduced points are
// reduced once more: the buckets nest, so that gives what reducing every
// original point at the new width would.
class RunningReduction {
public:
    static constexpr int buckets_over_range = 8192;

    // Takes the points of `series` added since the last call; starts over
    // when points already taken changed (cleared, replaced).
    void follow(const ChartSeries &series);
    // The reduced series (the bucket still filling included), in order.
    const std::vector<DecimatedPoint> &points() const { return points_; }
    // Width of a bucket in x; 0 while every point is kept (no x extent yet).
    double bucket_width() const { return width_; }

private:
    void reset();
    void take(const DecimatedPoint &p);
    void close_run();
    void append_run_picks();
    void regroup(double width);

    double width_ = 0;
    std::vector<DecimatedPoint> points_; // closed runs, then the open run's picks
    size_t closed_ = 0;                  // points_ that belong to closed runs
    bool run_open_ = false;
    double run_bucket_ = 0;
    DecimatedPoint first_{}, low_{}, high_{}, last_{};
    size_t taken_ = 0;
    unsigned long long edits_ = 0;
};
