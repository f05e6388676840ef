// Redraw of a growing curve against QCustomPlot's own answer for long data,
// a QCPGraph with adaptive sampling, holding the same points in a plot of
// the same size. Each call adds one sample to every drawn series and redraws
// (what the station does up to 30 times a second while recording).
// Goal: at most 1.2 times the reference at 240,000 and at 1,000,000 points,
// and a refresh within one 60 Hz frame (16 ms) at 1,000,000.

#include "core/curves/chart_series.h"
#include "core/ui/graph_view.h"
#include "support/ratio_summary.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>

namespace {

constexpr int width = 900, height = 520;
constexpr int pairs = 9, calls_per_pair = 20;
constexpr double goal_ratio = 1.2;

double torque_at(int i, int n) { return 20.0 * i / n + 0.3 * std::sin(i * 0.01) + 0.05 * std::sin(i * 1.7); }
double speed_at(int i) { return 300 + 10 * std::sin(i * 0.001); }
double time_at(int i) { return 0.0005 * (i + 1); }
// The angle turns back now and then, as a tool does.
double angle_step(int i) { return (i / 5000) % 7 == 6 ? -0.01 : 0.02; }

// The station's chart, torque and speed over time or over angle.
struct StationChart {
    CurveChart chart;
    GraphView view{chart};
    bool over_angle;
    double angle = 0;
    int n;
    StationChart(int points, bool angle_axis) : over_angle(angle_axis), n(points)
    {
        view.resize(width, height);
        for (int s = 1; s <= 20; ++s)
            view.set_series_visible(s, false);
        view.set_series_visible(torque_series(), true);
        view.set_series_visible(speed_series(), true);
        chart.series(torque_series()).reserve(size_t(points) * 2);
        chart.series(speed_series()).reserve(size_t(points) * 2);
        for (int i = 0; i < points; ++i)
            add(i);
        view.refresh();
    }
    int torque_series() const { return over_angle ? 1 : 2; }
    int speed_series() const { return over_angle ? 7 : 5; }
    void add(int i)
    {
        angle += angle_step(i);
        const double x = over_angle ? angle : time_at(i);
        chart.series(torque_series()).add(x, torque_at(i, n));
        chart.series(speed_series()).add(x, speed_at(i));
    }
    void step()
    {
        add(int(chart.series(torque_series()).count()));
        view.refresh();
    }
};

// The reference: the same points as QCPGraphs (adaptive sampling is their
// default), the ranges set from extremes kept on the way as the station does.
struct ReferenceChart {
    QCustomPlot plot;
    QCPGraph *torque, *speed;
    int n, count = 0;
    double torque_min = 0, torque_max = 0;
    explicit ReferenceChart(int points) : n(points)
    {
        plot.resize(width, height);
        plot.setPlottingHint(QCP::phFastPolylines, true);
        plot.yAxis2->setVisible(true);
        torque = plot.addGraph(plot.xAxis, plot.yAxis);
        speed = plot.addGraph(plot.xAxis, plot.yAxis2);
        QVector<double> keys, torques, speeds;
        for (int i = 0; i < points; ++i) {
            keys << time_at(i);
            torques << torque_at(i, n);
            speeds << speed_at(i);
            torque_min = std::min(torque_min, torques.back());
            torque_max = std::max(torque_max, torques.back());
        }
        torque->setData(keys, torques, true);
        speed->setData(keys, speeds, true);
        count = points;
        plot.yAxis2->setRange(280, 320);
        step();
    }
    void step()
    {
        const int i = count++;
        const double t = torque_at(i, n);
        torque_min = std::min(torque_min, t);
        torque_max = std::max(torque_max, t);
        torque->addData(time_at(i), t);
        speed->addData(time_at(i), speed_at(i));
        plot.xAxis->setRange(time_at(0), time_at(i));
        plot.yAxis->setRange(torque_min, torque_max);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
};

void redraw_against_reference(benchmark::State &state, bool over_angle)
{
    const int points = int(state.range(0));
    StationChart ours(points, over_angle);
    ReferenceChart reference(points);
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::time_pairs([&] { ours.step(); }, [&] { reference.step(); }, pairs, calls_per_pair);
        state.SetIterationTime(f.ours / 1000);
    }
    state.counters["ms_per_refresh"] = f.ours;
    state.counters["reference_ms"] = f.reference;
    state.counters["drawn_points"] = ours.view.drawn_points(ours.torque_series());
    const std::string what = std::to_string(points) + (over_angle ? " points over angle" : " points over time");
    // The goal holds for long curves; a short one is shown for comparison.
    bench_ratio::report(state, what, "QCPGraph adaptive sampling", f.ratios, points >= 240000 ? goal_ratio : 0);
    if (points >= 1000000 && f.ours > 16)
        std::printf("  a refresh takes %.1f ms, above one 60 Hz frame\n", f.ours);
}

void BM_RedrawTorqueOverTime(benchmark::State &state) { redraw_against_reference(state, false); }
void BM_RedrawTorqueOverAngle(benchmark::State &state) { redraw_against_reference(state, true); }

} // namespace

BENCHMARK(BM_RedrawTorqueOverTime)->Arg(10000)->Arg(240000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawTorqueOverAngle)->Arg(240000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
