/*
 * Holds curves as numbered series of points, with a fixed table that says what each series shows
 * and how it is drawn. Appending keeps the extremes current point by point, while replacing a
 * point rescans the series; revision counters tell views what kind of change took place.
 * Operations on a whole set go through the number lists in the header.
 */
#include "core/curves/chart_series.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr Rgb actual_blue{0, 128, 255};
constexpr Rgb lime{0, 255, 0};
constexpr Rgb green{0, 128, 0};
constexpr Rgb red{255, 0, 0};

using Q = SeriesQuantity;
using O = SeriesOver;
using S = SeriesSet;
using A = SeriesAxis;

// Entries must stay in number order, because series_role finds them by position, and their set
// must agree with actual_series and reference_series.
const std::array<SeriesRole, 20> roles{{
    {1, Q::torque, O::angle, S::actual, A::left, actual_blue, false},
    {2, Q::torque, O::time, S::actual, A::left, actual_blue, false},
    {3, Q::torque, O::angle, S::reference, A::left, red, false},
    {4, Q::torque, O::time, S::reference, A::left, red, false},
    {5, Q::speed, O::time, S::actual, A::right, lime, false},
    {6, Q::speed, O::time, S::reference, A::right, green, false},
    {7, Q::speed, O::angle, S::actual, A::right, lime, false},
    {8, Q::speed, O::angle, S::reference, A::right, green, false},
    {9, Q::power, O::time, S::actual, A::right, lime, false},
    {10, Q::power, O::time, S::reference, A::right, green, false},
    {11, Q::power, O::angle, S::actual, A::right, lime, false},
    {12, Q::power, O::angle, S::reference, A::right, green, false},
    {13, Q::external, O::angle, S::actual, A::right, lime, false},
    {14, Q::external, O::time, S::actual, A::right, lime, false},
    {15, Q::external, O::angle, S::reference, A::right, green, false},
    {16, Q::external, O::time, S::reference, A::right, green, false},
    {17, Q::markers, O::angle, S::actual, A::left, actual_blue, true},
    {18, Q::markers, O::time, S::actual, A::left, actual_blue, true},
    {19, Q::markers, O::angle, S::reference, A::left, red, true},
    {20, Q::markers, O::time, S::reference, A::left, red, true},
}};
} // namespace

const SeriesRole &series_role(int n)
{
    // Checked before the subtraction, since 0 would otherwise wrap to a huge index.
    if (n < 1 || n > 20)
        throw std::out_of_range("series number");
    return roles[size_t(n - 1)];
}

void ChartSeries::add(double x, double y)
{
    // The first point sets all four extremes. Comparing with the initial zeros instead would give
    // points at 5 and 7 a false minimum of 0.
    if (x_.empty()) {
        min_y_ = max_y_ = y;
        min_x_ = max_x_ = x;
    } else {
        min_y_ = std::min(min_y_, y);
        max_y_ = std::max(max_y_, y);
        min_x_ = std::min(min_x_, x);
        max_x_ = std::max(max_x_, x);
    }
    x_.push_back(x);
    y_.push_back(y);
    ++revision_;
}

void ChartSeries::clear()
{
    x_.clear();
    y_.clear();
    min_y_ = max_y_ = min_x_ = max_x_ = 0;
    ++revision_;
    ++edit_revision_;
}

void ChartSeries::set(size_t i, double x, double y)
{
    // at throws for an index past the end, before anything has changed.
    x_.at(i) = x;
    y_.at(i) = y;
    // The replaced point may have been an extreme itself: turning the 9 in 3, 9, 5 into 4 lowers
    // the maximum to 5, which only a full scan finds. Each call therefore costs time in proportion
    // to the series length.
    recompute_extremes();
    ++revision_;
    ++edit_revision_;
}

void ChartSeries::reserve(size_t n)
{
    x_.reserve(n);
    y_.reserve(n);
}

void ChartSeries::recompute_extremes()
{
    // For an empty list minmax_element returns the end iterator, which must not be dereferenced.
    if (x_.empty())
        return;
    const auto [mn, mx] = std::minmax_element(y_.begin(), y_.end());
    min_y_ = *mn;
    max_y_ = *mx;
    const auto [mnx, mxx] = std::minmax_element(x_.begin(), x_.end());
    min_x_ = *mnx;
    max_x_ = *mxx;
}

void CurveChart::clear_set(SeriesSet set)
{
    // Series that are already empty are cleared too, so their revisions also move.
    for (int n : set == SeriesSet::actual ? actual_series : reference_series)
        series(n).clear();
}

bool CurveChart::set_empty(SeriesSet set) const
{
    for (int n : set == SeriesSet::actual ? actual_series : reference_series)
        if (!series(n).empty())
            return false;
    return true;
}
