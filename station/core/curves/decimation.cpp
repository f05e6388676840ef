#include "core/curves/decimation.h"

#include <algorithm>
#include <cmath>

void decimate_by_column(const double *x, const double *y, size_t n, double x_min, double x_max, int columns,
                        std::vector<DecimatedPoint> &out)
{
    out.clear();
    if (n == 0)
        return;
    if (columns < 1 || !(x_max > x_min) || n <= size_t(columns) * 4) {
        out.reserve(n);
        for (size_t i = 0; i < n; ++i)
            out.push_back({x[i], y[i], uint32_t(i)});
        return;
    }
    const double per_column = double(columns) / (x_max - x_min);
    const auto column_of = [&](double v) {
        const double c = std::floor((v - x_min) * per_column);
        return c < 0 ? -1L : (c >= columns ? long(columns) : long(c));
    };
    out.reserve(size_t(columns) * 4 + 8);
    size_t first = 0, low = 0, high = 0;
    long column = column_of(x[0]);
    const auto flush = [&](size_t last) {
        size_t picks[4] = {first, std::min(low, high), std::max(low, high), last};
        size_t previous = size_t(-1);
        for (size_t p : picks) {
            if (p != previous)
                out.push_back({x[p], y[p], uint32_t(p)});
            previous = p;
        }
    };
    for (size_t i = 1; i < n; ++i) {
        const long c = column_of(x[i]);
        if (c != column) {
            flush(i - 1);
            first = low = high = i;
            column = c;
            continue;
        }
        if (y[i] < y[low])
            low = i;
        if (y[i] > y[high])
            high = i;
    }
    flush(n - 1);
}
