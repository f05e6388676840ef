// Curve recording, drawing and graph-file speed.
// Goal: a 240,000-point curve redraws within one 60 Hz frame (<= 16 ms).

#include "core/curves/curve_recorder.h"
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/values/units.h"
#include "core/curves/graph_file.h"
#include "core/ui/graph_view.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int long_curve = 240000;

// A tightening-like curve: rising torque with ripple, angle that turns back
// now and then, speed on every sample.
void fill_curve(CurveChart &chart, int n)
{
    for (int num : actual_series)
        chart.series(num).reserve(size_t(n));
    double angle = 0;
    for (int i = 0; i < n; ++i) {
        const double t = 0.0005 * (i + 1);
        const double torque = 20.0 * i / n + 0.3 * std::sin(i * 0.01) + 0.05 * std::sin(i * 1.7);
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

QByteArray sample_frame_text(int i, int n)
{
    char buf[80];
    const double torque = 20.0 * i / n;
    std::snprintf(buf, sizeof buf, "\x06 %10.4f%10.3f%11.2f000    %04X%10.1f%11.1f\x08", torque, 0.5, 0.02 * i,
                  unsigned(i + 1) & 0xFFFF, 300.0, 50.0);
    return QByteArray(buf);
}

struct View {
    CurveChart chart;
    GraphView view{chart};
    explicit View(bool angle)
    {
        view.resize(900, 520);
        for (int n = 1; n <= 20; ++n)
            view.set_series_visible(n, false);
        view.set_series_visible(angle ? 1 : 2, true);
        view.set_series_visible(angle ? 7 : 5, true);
        view.set_series_visible(angle ? 17 : 18, true);
    }
};

// Live recording: a new sample arrived and the whole chart is drawn again.
void redraw(benchmark::State &state, bool angle)
{
    View v(angle);
    fill_curve(v.chart, long_curve);
    v.view.refresh();
    int i = 0;
    for (auto _ : state) {
        const double t = 0.0005 * (long_curve + ++i);
        v.chart.series(angle ? 1 : 2).add(angle ? 4800 + 0.02 * i : t, 20.0);
        v.chart.series(angle ? 7 : 5).add(angle ? 4800 + 0.02 * i : t, 300.0);
        v.view.refresh();
    }
    state.counters["drawn_points"] = v.view.drawn_points(angle ? 1 : 2);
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
    for (auto _ : state) {
        v.chart.series(2).add(0.0005 * (long_curve + ++i), 20.0);
        v.view.refresh();
        QPixmap pm = v.view.toPixmap(900, 520);
        benchmark::DoNotOptimize(pm);
    }
}

// Adding a 240,000-sample curve: frames decoded and recorded.
void BM_Record240kSamples(benchmark::State &state)
{
    std::vector<QByteArray> frames;
    frames.reserve(long_curve + 2);
    frames.push_back("\x06 IDLE            0.000       0.00000    0000\x08");
    for (int i = 0; i < long_curve; ++i)
        frames.push_back(sample_frame_text(i, long_curve));
    StationSettings settings;
    ParamTable params{};
    TorqueScale scale;
    ManualClock clock;
    for (auto _ : state) {
        CurveChart chart;
        CurveRecorder recorder(chart, {settings, params, params, scale});
        recorder.set_clock(clock);
        recorder.start_recording();
        clock.advance(CurveRecorder::start_delay_ms);
        for (const QByteArray &f : frames)
            recorder.handle_frame(f);
        benchmark::DoNotOptimize(chart.series(2).count());
    }
}

void BM_Add240kSamplesAndRedraw(benchmark::State &state)
{
    for (auto _ : state) {
        View v(false);
        fill_curve(v.chart, long_curve);
        v.view.refresh();
    }
}

constexpr int file_curve = 100000;

void BM_SaveGraphFile100k(benchmark::State &state)
{
    CurveChart chart;
    fill_curve(chart, file_curve);
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.kqg");
    for (auto _ : state)
        benchmark::DoNotOptimize(write_graph_file(path, build_graph_file(chart, 0, 'T')));
}

void BM_LoadGraphFile100k(benchmark::State &state)
{
    CurveChart chart;
    fill_curve(chart, file_curve);
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.kqg");
    write_graph_file(path, build_graph_file(chart, 0, 'T'));
    for (auto _ : state) {
        CurveChart target;
        const auto o = open_graph_file(target, SeriesSet::reference, read_graph_file(path), {});
        benchmark::DoNotOptimize(o.loaded);
    }
}

} // namespace

BENCHMARK(BM_Redraw240kTorqueOverTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw240kTorqueOverAngle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw240kToPixmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record240kSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add240kSamplesAndRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGraphFile100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGraphFile100k)->Unit(benchmark::kMillisecond);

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
