#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reduces a long curve to what a screen of `columns` pixel columns can show:
// consecutive points that fall into the same pixel column become at most four
// points (first, lowest, highest, last, in their original order). The curve
// keeps its shape also where x runs backwards (torque over angle when the
// tool turns back), because runs are cut wherever the column changes, not
// by sorting. Points left or right of the visible range gather in one column
// on each side, so lines into the view stay right.
struct DecimatedPoint {
    double x, y;
    uint32_t index; // index of the point in the original series
};

void decimate_by_column(const double *x, const double *y, size_t n, double x_min, double x_max, int columns,
                        std::vector<DecimatedPoint> &out);

// The same over points already reduced (a RunningReduction's): each keeps
// the index it has in the original series.
void decimate_by_column(const std::vector<DecimatedPoint> &points, double x_min, double x_max, int columns,
                        std::vector<DecimatedPoint> &out);
