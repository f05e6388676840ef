#pragma once

// How a bench measures and states its figure: the ratio of each measurement
// to its reference, taken beside it in pairs one after the other (a busy
// machine slows both sides alike), summed up as min / median / max with the
// reference named and the goal beside it. The figure goes to stderr, into
// the benchmark's label and into its counters, so that the console and the
// JSON output both carry it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench_ratio {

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

// The figures of `pairs` pairs, each of one figure of ours and one of the
// reference (a time, a program's memory); which goes first alternates.
struct Pairs {
    std::vector<double> ratios;     // ours / reference, one per pair
    double ours = 0, reference = 0; // medians of the figures
};

inline Pairs measure_pairs(const std::function<double()> &ours, const std::function<double()> &reference, int pairs)
{
    Pairs p;
    std::vector<double> ours_figures, reference_figures;
    for (int i = 0; i < pairs; ++i) {
        double o = 0, r = 0;
        if (i % 2 == 0) {
            o = ours();
            r = reference();
        } else {
            r = reference();
            o = ours();
        }
        ours_figures.push_back(o);
        reference_figures.push_back(r);
        p.ratios.push_back(o / r);
    }
    p.ours = median(ours_figures);
    p.reference = median(reference_figures);
    return p;
}

// `pairs` pairs of `calls` calls each, timed (milliseconds per call).
inline Pairs time_pairs(const std::function<void()> &ours, const std::function<void()> &reference, int pairs,
                        int calls)
{
    return measure_pairs([&] { return time_ms(ours, calls); }, [&] { return time_ms(reference, calls); }, pairs);
}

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

// One figure: `what` over `reference`, measured in pairs. The goal is met
// when the worst ratio is at most `goal` (with `at_least`, at least `goal`);
// a goal of 0 states the ratio without one.
struct Figure {
    std::string what;
    std::string reference;
    std::vector<double> ratios;
    double goal = 1.0;
    bool at_least = false;
    std::string key = "ratio"; // counter names: <key>_min, <key>_median, <key>_max
};

inline void report(benchmark::State &state, const std::vector<Figure> &figures)
{
    std::string label;
    for (const Figure &f : figures) {
        const Summary s = summarize(f.ratios);
        const bool met = f.at_least ? s.min >= f.goal : s.max <= f.goal;
        state.counters[f.key + "_min"] = s.min;
        state.counters[f.key + "_median"] = s.median;
        state.counters[f.key + "_max"] = s.max;
        char goal[64] = "no goal";
        if (f.goal > 0) {
            state.counters[f.key + "_goal_met"] = met ? 1 : 0;
            std::snprintf(goal, sizeof goal, "goal %s %.2f%s", f.at_least ? ">=" : "<=", f.goal, met ? "" : " NOT MET");
        }
        char text[512];
        std::snprintf(text, sizeof text, "%s / %s: min %.3f median %.3f max %.3f over %zu (%s)", f.what.c_str(),
                      f.reference.c_str(), s.min, s.median, s.max, f.ratios.size(), goal);
        std::fprintf(stderr, "%s\n", text);
        label += (label.empty() ? "" : "; ") + std::string(text);
    }
    state.SetLabel(label);
}

inline void report(benchmark::State &state, const std::string &what, const std::string &reference,
                   const std::vector<double> &ratios, double goal, bool at_least = false)
{
    report(state, {Figure{what, reference, ratios, goal, at_least}});
}

} // namespace bench_ratio
