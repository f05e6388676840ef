#pragma once

// Benches that compare against a reference on a shared machine: the two are
// timed in alternating pairs in one run, so that load which comes and goes
// falls on both alike, and the figure is the ratio of each pair.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace paired_ratio {

struct Figures {
    double ratio_min = 0, ratio_median = 0, ratio_max = 0;
    double ours = 0, reference = 0; // medians of the figures (ms per call for timed steps)
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds per call of `step` over `calls` calls.
inline double time_ms(const std::function<void()> &step, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / calls;
}

// `pairs` pairs of one figure each (a time, a program's memory); the one
// that goes first alternates.
inline Figures measure_once(const std::function<double()> &ours, const std::function<double()> &reference,
                            int pairs)
{
    std::vector<double> ratios, ours_figures, reference_figures;
    for (int p = 0; p < pairs; ++p) {
        double o = 0, r = 0;
        if (p % 2 == 0) {
            o = ours();
            r = reference();
        } else {
            r = reference();
            o = ours();
        }
        ours_figures.push_back(o);
        reference_figures.push_back(r);
        ratios.push_back(o / r);
    }
    Figures f;
    f.ratio_min = *std::min_element(ratios.begin(), ratios.end());
    f.ratio_max = *std::max_element(ratios.begin(), ratios.end());
    f.ratio_median = median(ratios);
    f.ours = median(ours_figures);
    f.reference = median(reference_figures);
    return f;
}

// `pairs` pairs of `calls` calls each, timed.
inline Figures measure(const std::function<void()> &ours, const std::function<void()> &reference, int pairs,
                       int calls)
{
    return measure_once([&] { return time_ms(ours, calls); }, [&] { return time_ms(reference, calls); }, pairs);
}

// `goal` 0: a figure for comparison only.
inline void print(const char *what, const char *reference, const Figures &f, double goal, const char *unit = "ms")
{
    char goal_text[32] = "no goal";
    if (goal > 0)
        std::snprintf(goal_text, sizeof goal_text, "goal <= %.2f", goal);
    std::printf("%s: ratio to %s min %.2f / median %.2f / max %.2f (%s); medians %.3f against %.3f %s\n", what,
                reference, f.ratio_min, f.ratio_median, f.ratio_max, goal_text, f.ours, f.reference, unit);
    std::fflush(stdout);
}

} // namespace paired_ratio
