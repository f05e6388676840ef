// Curve recording, drawing and graph-file speed, each beside its reference.
// Goal: a 240,000-point curve redraws within one 60 Hz frame (<= 16 ms).

#include "core/curves/curve_recorder.h"
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/values/units.h"
#include "core/curves/graph_file.h"
#include "core/ui/graph_view.h"
#include "support/ratio_summary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds synthetic tightening curves and times the chart code on them: live redraws, decoding of
// sample frames, bulk filling, and saving and loading graph files. The redraw benchmarks divide
// their times by a fixed 16 ms frame through over_fixed_time; the others run a plain reference job
// beside the measured one through bench_ratio::time_pairs. Test data that is not itself being
// measured is built before the timed loop. Each benchmark body does its own repetition, passes a
// time to the library with SetIterationTime and hands its ratios to bench_ratio::report.
constexpr int long_curve = 240000;

// A tightening-like curve: rising torque with ripple, angle that turns back
// now and then, speed on every sample.
void fill_curve(CurveChart &chart, int n)
{
    // Reserving first keeps vector growth out of the benchmarks that time this function.
    for (int num : actual_series)
        chart.series(num).reserve(size_t(n));
    // The angle restarts at 0 on each call and the samples are appended, so the chart passed in
    // should be empty.
    double angle = 0;
    for (int i = 0; i < n; ++i) {
        const double t = 0.0005 * (i + 1);
        const double torque = 20.0 * i / n + 0.3 * std::sin(i * 0.01) + 0.05 * std::sin(i * 1.7);
        // Blocks of 5,000 samples: six go forward (+600), the seventh goes back (-50), a net 550
        // per 35,000 samples. At 240,000 samples that is six full cycles plus six forward blocks,
        // 6 * 550 + 600 = 3900.
        angle += (i / 5000) % 7 == 6 ? -0.01 : 0.02;
        chart.series(1).add(angle, torque);
        chart.series(2).add(t, torque);
        chart.series(13).add(angle, 0.1 * torque);
        chart.series(14).add(t, 0.1 * torque);
        chart.series(5).add(t, 300 + 10 * std::sin(i * 0.001));
        chart.series(7).add(angle, 300 + 10 * std::sin(i * 0.001));
        chart.series(9).add(t, 50 + torque);
        chart.series(11).add(angle, 50 + torque);
    }
}

// Builds one fixed-width frame of 66 bytes, 0x06 and 0x08 included, so it fits buf with its
// terminator. The widths hold for the values used here: torque stays below 20 and 0.02 * i below
// 4800.
QByteArray sample_frame_text(int i, int n)
{
    char buf[80];
    const double torque = 20.0 * i / n;
    // The hex field carries the low 16 bits of i + 1, so it wraps within a long curve: i = 65535
    // gives 0000 and the next frame 0001.
    std::snprintf(buf, sizeof buf, "\x06 %10.4f%10.3f%11.2f000    %04X%10.1f%11.1f\x08", torque, 0.5, 0.02 * i,
                  unsigned(i + 1) & 0xFFFF, 300.0, 50.0);
    return QByteArray(buf);
}

struct View {
    // Must stay declared before view, which is bound to it: members are built in this order and
    // destroyed in reverse.
    CurveChart chart;
    GraphView view{chart};
    explicit View(bool angle)
    {
        view.resize(900, 520);
        // Hides series 1 to 20 first, so that only the three chosen below are visible, whatever
        // the view shows by default.
        for (int n = 1; n <= 20; ++n)
            view.set_series_visible(n, false);
        view.set_series_visible(angle ? 1 : 2, true);
        view.set_series_visible(angle ? 7 : 5, true);
        view.set_series_visible(angle ? 17 : 18, true);
    }
};

// Each figure is taken in rounds, each round timed against its reference
// beside it (support/ratio_summary.h).
constexpr int rounds = 7;
constexpr double frame_ms = 16.0; // one 60 Hz frame, the redraw's budget

// Ratios of `calls` calls of `step` in each round to a fixed time.
std::vector<double> over_fixed_time(const std::function<void()> &step, int calls, double reference_ms, double *ms)
{
    std::vector<double> ratios, times;
    for (int r = 0; r < rounds; ++r) {
        times.push_back(bench_ratio::time_ms(step, calls));
        ratios.push_back(times.back() / reference_ms);
    }
    *ms = bench_ratio::median(times);
    return ratios;
}

// Live recording: a new sample arrived and the whole chart is drawn again.
void redraw(benchmark::State &state, bool angle)
{
    View v(angle);
    fill_curve(v.chart, long_curve);
    // A first refresh outside the timing, so the rounds measure redraws of a chart that has been
    // drawn before.
    v.view.refresh();
    // Counts on through all rounds, so each call adds a new point instead of repeating one.
    int i = 0;
    const auto step = [&] {
        const double t = 0.0005 * (long_curve + ++i);
        // Time continues where fill_curve stopped: its last sample is at 120 s, the first one here
        // at 120.0005 s. Over angle, 4800 lies beyond the 3900 the filled curve ends at, so the
        // new points still extend the curve to the right.
        v.chart.series(angle ? 1 : 2).add(angle ? 4800 + 0.02 * i : t, 20.0);
        v.chart.series(angle ? 7 : 5).add(angle ? 4800 + 0.02 * i : t, 300.0);
        v.view.refresh();
    };
    std::vector<double> ratios;
    double ms = 0;
    for (auto _ : state) {
        ratios = over_fixed_time(step, 20, frame_ms, &ms);
        // The library expects seconds, the helpers give milliseconds.
        state.SetIterationTime(ms / 1000);
    }
    state.counters["drawn_points"] = v.view.drawn_points(angle ? 1 : 2);
    state.counters["ms_per_refresh"] = ms;
    bench_ratio::report(state, std::string("refresh of a 240,000-point curve over ") + (angle ? "angle" : "time"),
                        "one 60 Hz frame (16 ms)", ratios, 1.0);
}

void BM_Redraw240kTorqueOverTime(benchmark::State &state) { redraw(state, false); }
void BM_Redraw240kTorqueOverAngle(benchmark::State &state) { redraw(state, true); }

// The same redraw rendered into an offscreen raster image.
void BM_Redraw240kToPixmap(benchmark::State &state)
{
    View v(false);
    fill_curve(v.chart, long_curve);
    v.view.refresh();
    int i = 0;
    // A step here covers the refresh and the rendering into the image, both measured against the
    // same single frame.
    const auto step = [&] {
        v.chart.series(2).add(0.0005 * (long_curve + ++i), 20.0);
        v.view.refresh();
        QPixmap pm = v.view.toPixmap(900, 520);
        benchmark::DoNotOptimize(pm);
    };
    std::vector<double> ratios;
    double ms = 0;
    for (auto _ : state) {
        ratios = over_fixed_time(step, 10, frame_ms, &ms);
        state.SetIterationTime(ms / 1000);
    }
    bench_ratio::report(state, "refresh of a 240,000-point curve rendered into an image", "one 60 Hz frame (16 ms)",
                        ratios, 1.0);
}

// Adding a 240,000-sample curve: frames decoded and recorded, beside
// splitting the same frames into their fields and reading the numbers.
void BM_Record240kSamples(benchmark::State &state)
{
    // The frames are made once, outside the timing, and both sides read the same list.
    std::vector<QByteArray> frames;
    frames.reserve(long_curve + 2);
    frames.push_back("\x06 IDLE            0.000       0.00000    0000\x08");
    for (int i = 0; i < long_curve; ++i)
        frames.push_back(sample_frame_text(i, long_curve));
    StationSettings settings;
    ParamTable params{};
    TorqueScale scale;
    ManualClock clock;
    const auto record = [&] {
        // A new chart and recorder for each run, so a run never appends to the curve of the one
        // before.
        CurveChart chart;
        CurveRecorder recorder(chart, {settings, params, params, scale});
        recorder.set_clock(clock);
        recorder.start_recording();
        // Moves the manual clock past the recorder's start delay without real waiting. It has to
        // come after start_recording and before the first frame.
        clock.advance(CurveRecorder::start_delay_ms);
        for (const QByteArray &f : frames)
            recorder.handle_frame(f);
        benchmark::DoNotOptimize(chart.series(2).count());
    };
    const auto plain = [&] {
        double sum = 0;
        for (const QByteArray &f : frames)
            for (const QByteArray &field : f.split(' '))
                sum += field.toDouble();
        benchmark::DoNotOptimize(sum);
    };
    bench_ratio::Pairs f;
    for (auto _ : state) {
        // Five pairs of one call each.
        f = bench_ratio::time_pairs(record, plain, 5, 1);
        state.SetIterationTime(f.ours / 1000);
    }
    // A goal of 0 shows the ratio for comparison, without a limit to meet.
    bench_ratio::report(state, "recording 240,000 sample frames", "splitting them at spaces and reading each field",
                        f.ratios, 0);
}

// A whole curve arrives at once (a graph file opened): filled and drawn,
// beside filling the chart alone.
void BM_Add240kSamplesAndRedraw(benchmark::State &state)
{
    const auto fill_and_draw = [] {
        // Building and destroying the view is part of the timed work, so the ratio includes it
        // along with the drawing.
        View v(false);
        fill_curve(v.chart, long_curve);
        v.view.refresh();
    };
    const auto fill_only = [] {
        CurveChart chart;
        fill_curve(chart, long_curve);
        benchmark::DoNotOptimize(chart.series(2).count());
    };
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::time_pairs(fill_and_draw, fill_only, 5, 1);
        state.SetIterationTime(f.ours / 1000);
    }
    bench_ratio::report(state, "240,000 samples added and drawn", "adding them to a chart alone", f.ratios, 0);
}

constexpr int file_curve = 100000;

// Graph files beside writing and reading the same bytes plainly.
void BM_SaveGraphFile100k(benchmark::State &state)
{
    CurveChart chart;
    fill_curve(chart, file_curve);
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.kqg");
    const QString plain_path = dir.filePath("plain.kqg");
    // Built once for the plain side, which then times writing alone, while save builds its bytes
    // again on each call.
    const QByteArray bytes = build_graph_file(chart, 0, 'T');
    const auto save = [&] { benchmark::DoNotOptimize(write_graph_file(path, build_graph_file(chart, 0, 'T'))); };
    const auto plain = [&] {
        // The file is closed when f goes out of scope, so flushing and closing count in the plain
        // time.
        QFile f(plain_path);
        benchmark::DoNotOptimize(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    };
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::time_pairs(save, plain, 5, 3);
        state.SetIterationTime(f.ours / 1000);
    }
    bench_ratio::report(state, "saving a 100,000-sample graph file", "writing the same bytes", f.ratios, 0);
}

void BM_LoadGraphFile100k(benchmark::State &state)
{
    CurveChart chart;
    fill_curve(chart, file_curve);
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.kqg");
    write_graph_file(path, build_graph_file(chart, 0, 'T'));
    const auto load = [&] {
        // Each load goes into an empty chart of its own, so no load has to replace an earlier
        // curve.
        CurveChart target;
        const auto o = open_graph_file(target, SeriesSet::reference, read_graph_file(path), {});
        benchmark::DoNotOptimize(o.loaded);
    };
    const auto plain = [&] {
        QFile f(path);
        const QList<QByteArray> lines = f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
        benchmark::DoNotOptimize(lines.size());
    };
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::time_pairs(load, plain, 5, 3);
        state.SetIterationTime(f.ours / 1000);
    }
    bench_ratio::report(state, "opening a 100,000-sample graph file", "reading its bytes and splitting the lines",
                        f.ratios, 0);
}

} // namespace

// One iteration is enough because the rounds run inside the body. Manual time makes the library
// show the value from SetIterationTime instead of the length of the whole loop.
BENCHMARK(BM_Redraw240kTorqueOverTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw240kTorqueOverAngle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw240kToPixmap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record240kSamples)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add240kSamplesAndRedraw)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGraphFile100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGraphFile100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. A value already in the environment is kept, so the benchmarks can also run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before a benchmark creates a View, since Qt widgets need a running application
    // object.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
