/*
 * Walks the points once in their given order and closes a run whenever the pixel column changes,
 * putting up to four points of that run into `out`. Both overloads hand the same template a way to
 * fetch point i: raw arrays get their position as index, reduced points carry theirs along. `out`
 * is cleared before the first read, so it must not be the input vector.
 */
#include "core/curves/decimation.h"

#include <algorithm>
#include <cmath>

namespace {

// One pass for both inputs: `point(i)` gives x, y and the original index of
// input point i.
template <typename PointAt>
void decimate(size_t n, double x_min, double x_max, int columns, std::vector<DecimatedPoint> &out,
              const PointAt &point)
{
    out.clear();
    if (n == 0)
        return;
    // Negated so that NaN limits also end up here. With 100 columns, 400 points or fewer are
    // copied as they are.
    if (columns < 1 || !(x_max > x_min) || n <= size_t(columns) * 4) {
        out.reserve(n);
        for (size_t i = 0; i < n; ++i)
            out.push_back(point(i));
        return;
    }
    const double per_column = double(columns) / (x_max - x_min);
    const auto column_of = [&](double v) {
        const double c = std::floor((v - x_min) * per_column);
        // Clamped before the cast, since a far-off value might not fit a long.
        return c < 0 ? -1L : (c >= columns ? long(columns) : long(c));
    };
    out.reserve(size_t(columns) * 4 + 8);
    size_t first = 0, low = 0, high = 0;
    DecimatedPoint low_point = point(0), high_point = low_point;
    long column = column_of(low_point.x);
    const auto flush = [&](size_t last) {
        // Ordering low and high by index puts equal picks side by side: a run of the single point
        // 7 gives 7, 7, 7, 7 and goes out once.
        size_t picks[4] = {first, std::min(low, high), std::max(low, high), last};
        size_t previous = size_t(-1);
        for (size_t p : picks) {
            if (p != previous)
                out.push_back(point(p));
            previous = p;
        }
    };
    for (size_t i = 1; i < n; ++i) {
        const DecimatedPoint p = point(i);
        const long c = column_of(p.x);
        if (c != column) {
            flush(i - 1);
            first = low = high = i;
            low_point = high_point = p;
            column = c;
            continue;
        }
        if (p.y < low_point.y) {
            low = i;
            low_point = p;
        }
        if (p.y > high_point.y) {
            high = i;
            high_point = p;
        }
    }
    flush(n - 1);
}

} // namespace

void decimate_by_column(const double *x, const double *y, size_t n, double x_min, double x_max, int columns,
                        std::vector<DecimatedPoint> &out)
{
    decimate(n, x_min, x_max, columns, out, [x, y](size_t i) { return DecimatedPoint{x[i], y[i], uint32_t(i)}; });
}

void decimate_by_column(const std::vector<DecimatedPoint> &points, double x_min, double x_max, int columns,
                        std::vector<DecimatedPoint> &out)
{
    decimate(points.size(), x_min, x_max, columns, out, [&points](size_t i) { return points[i]; });
}
