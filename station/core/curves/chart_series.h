#pragma once

#include <array>
#include <cstddef>
#include <vector>

// The curve model behind Chart1: twenty series with fixed roles, values in
// base units (N·m or N, degrees, seconds, rpm, W), points in arrival order.
// The chart widget is only a view of it.

enum class SeriesSet { actual, reference };
enum class SeriesQuantity { torque, speed, power, external, markers };
enum class SeriesOver { angle, time };
enum class SeriesAxis { left, right };

// A colour as red, green, blue (0..255); the view turns it into its own type.
struct Rgb {
    int r, g, b;
};

struct SeriesRole {
    int number; // 1..20, the number in the name SeriesN
    SeriesQuantity quantity;
    SeriesOver over;
    SeriesSet set;
    SeriesAxis axis;
    Rgb colour;
    bool points; // drawn as small squares, not as a line
};

// Role of SeriesN, n = 1..20.
const SeriesRole &series_role(int n);

// The numbers of the two sets, in the order the graph files and the clear
// operations list them.
inline constexpr std::array<int, 10> actual_series{1, 2, 5, 7, 9, 11, 13, 14, 17, 18};
inline constexpr std::array<int, 10> reference_series{3, 4, 6, 8, 10, 12, 15, 16, 19, 20};

// The series of one set by role, for code that fills either set.
struct SeriesSetNumbers {
    int torque_angle, torque_time, speed_time, speed_angle, power_time, power_angle, external_angle,
        external_time, markers_angle, markers_time;
};
inline constexpr SeriesSetNumbers actual_numbers{1, 2, 5, 7, 9, 11, 13, 14, 17, 18};
inline constexpr SeriesSetNumbers reference_numbers{3, 4, 6, 8, 10, 12, 15, 16, 19, 20};
inline constexpr const SeriesSetNumbers &numbers_of(SeriesSet set)
{
    return set == SeriesSet::actual ? actual_numbers : reference_numbers;
}

// One series: parallel x and y lists with the y extremes kept up to date
// while points are appended (the axes need them on every repaint).
class ChartSeries {
public:
    void add(double x, double y);
    void clear();
    // Replaces point i; the extremes are recomputed.
    void set(size_t i, double x, double y);
    void reserve(size_t n);

    size_t count() const { return x_.size(); }
    bool empty() const { return x_.empty(); }
    double x(size_t i) const { return x_[i]; }
    double y(size_t i) const { return y_[i]; }
    const std::vector<double> &xs() const { return x_; }
    const std::vector<double> &ys() const { return y_; }
    // Only meaningful when not empty.
    double min_y() const { return min_y_; }
    double max_y() const { return max_y_; }
    double min_x() const { return min_x_; }
    double max_x() const { return max_x_; }
    // Grows by one on every change; views redraw when it moved.
    unsigned long long revision() const { return revision_; }
    // Grows when points already there change (clear, set), not when points
    // are appended: a view that keeps work per point starts over only then.
    unsigned long long edit_revision() const { return edit_revision_; }

private:
    void recompute_extremes();

    std::vector<double> x_, y_;
    double min_y_ = 0, max_y_ = 0, min_x_ = 0, max_x_ = 0;
    unsigned long long revision_ = 0;
    unsigned long long edit_revision_ = 0;
};

class CurveChart {
public:
    // n = 1..20 as in SeriesN.
    ChartSeries &series(int n) { return series_.at(size_t(n - 1)); }
    const ChartSeries &series(int n) const { return series_.at(size_t(n - 1)); }

    void clear_set(SeriesSet set);
    bool set_empty(SeriesSet set) const;

private:
    std::array<ChartSeries, 20> series_;
};
