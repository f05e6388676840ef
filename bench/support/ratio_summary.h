#pragma once

// How a bench states its figure: the ratio of each measurement to its
// reference (taken beside it, in pairs, so that a busy machine slows both
// sides alike), summed up as min / median / max with the reference named and
// the goal beside it. The figure goes into the benchmark's label and its
// counters, so that the console and the JSON output both carry it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_ratio {

struct Summary {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Summary summarize(std::vector<double> ratios)
{
    Summary s;
    if (ratios.empty())
        return s;
    std::sort(ratios.begin(), ratios.end());
    s.min = ratios.front();
    s.max = ratios.back();
    const size_t n = ratios.size();
    s.median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    return s;
}

// `what` is the measured quantity over `reference`; the goal is met when the
// worst ratio is at most `goal` (or, with `at_least`, the worst at least `goal`).
inline void report(benchmark::State &state, const std::string &what, const std::string &reference,
                   const std::vector<double> &ratios, double goal, bool at_least = false)
{
    const Summary s = summarize(ratios);
    const bool met = at_least ? s.min >= goal : s.max <= goal;
    state.counters["ratio_min"] = s.min;
    state.counters["ratio_median"] = s.median;
    state.counters["ratio_max"] = s.max;
    state.counters["goal"] = goal;
    state.counters["goal_met"] = met ? 1 : 0;
    char text[512];
    std::snprintf(text, sizeof text, "%s / %s: min %.3f median %.3f max %.3f over %zu (goal %s %.2f)%s", what.c_str(),
                  reference.c_str(), s.min, s.median, s.max, ratios.size(), at_least ? ">=" : "<=", goal,
                  met ? "" : " NOT MET");
    state.SetLabel(text);
    std::fprintf(stderr, "%s\n", text);
}

} // namespace bench_ratio
