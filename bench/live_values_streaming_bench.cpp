// The station's share of one core while the simulated sensor streams curve
// samples at 2,000 a second over a pseudo-terminal and the station records
// and draws them, against one core and beside its share while it only polls
// status records. The sensor runs on a thread of its own, whose CPU time is
// taken out, so the figures are the station's alone. Goals: streaming at
// most 25 % of a core, and at most 20 % onto a 120,000-point curve.
#include "sensor_sim.h"
#include "support/sensor_thread.h"
#include "support/ratio_summary.h"
#include "support/station_bench.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int measure_ms = 2000;
constexpr int rounds = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double cpu_seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

using station_bench::run_events_for;
using station_bench::run_events_until;

// The station's CPU share over `ms` of event loop.
double station_share(SensorThread &sensor, int ms)
{
    const double process_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double sensor_start = sensor.cpu_seconds_used();
    QElapsedTimer wall;
    wall.start();
    run_events_for(ms);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double used = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start) -
                        (sensor.cpu_seconds_used() - sensor_start);
    return used / elapsed;
}

// The station connected to the simulated sensor on its own thread, recording
// and drawing (window shown), every sample counted on its way.
class StreamingStation {
public:
    bool start(QString *error)
    {
        if (!sensor.start(error))
            return false;
        station = std::make_unique<station_bench::StationOnPty>(sensor.pty_path(), true);
        if (!station->connect()) {
            *error = QStringLiteral("the station did not identify the simulated sensor");
            return false;
        }
        TForm1 *window = &station->window();
        window->btnplayClick(); // record and draw
        QObject::connect(&window->recorder, &CurveRecorder::sample_passed_on, [this] { ++samples; });
        return true;
    }
    // A tightening at 2,000 samples a second (0.5 ms a sample).
    void tighten(int n)
    {
        sensor_sim::TighteningPlan plan;
        plan.interval_code = 0;
        plan.samples = n;
        sensor.tighten(plan);
    }

    SensorThread sensor;
    std::unique_ptr<station_bench::StationOnPty> station;
    int samples = 0;
};

void report_shares(benchmark::State &state, const std::string &what, const std::vector<double> &streaming,
                   const std::vector<double> &polling, double goal)
{
    const double polling_share = median(polling);
    std::vector<double> over_polling;
    for (double share : streaming)
        over_polling.push_back(polling_share > 0 ? share / polling_share : 0);
    state.counters["cpu_share_polling"] = polling_share;
    bench_ratio::report(state, {bench_ratio::Figure{what, "one core", streaming, goal, false, "share"},
                                bench_ratio::Figure{what, "its share polling alone", over_polling, 0, false, "ratio"}});
}

void BM_StationCpuShareStreaming2000SamplesPerSecond(benchmark::State &state)
{
    StreamingStation s;
    QString error;
    if (!s.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        // Several rounds, each polling alone and then streaming one
        // tightening; the medians stand against the machine's other load.
        std::vector<double> polling, streaming, rates;
        for (int round = 0; round < rounds; ++round) {
            polling.push_back(station_share(s.sensor, measure_ms));
            s.tighten(2 * (measure_ms + 1000));
            run_events_for(300);
            const int samples_before = s.samples;
            streaming.push_back(station_share(s.sensor, measure_ms));
            rates.push_back(1000.0 * (s.samples - samples_before) / measure_ms);
            run_events_until([] { return false; }, 1500); // the curve ends
        }
        state.counters["samples_per_s"] = median(rates);
        report_shares(state, "station CPU streaming 2,000 samples/s (curves up to 6,000 points)", streaming, polling,
                      0.25);
    }
}
BENCHMARK(BM_StationCpuShareStreaming2000SamplesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same while the curve being recorded is long: one tightening of
// 128,000 samples (64 s), the share taken in one-second windows once the
// curve holds 120,000 points. Work per sample that grows with the curve
// shows here and not above.
void BM_StationCpuShareStreamingOnA120kCurve(benchmark::State &state)
{
    constexpr int long_curve = 120000;
    constexpr int windows = 5;
    StreamingStation s;
    QString error;
    if (!s.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> polling, streaming;
        for (int w = 0; w < 3; ++w)
            polling.push_back(station_share(s.sensor, 1000));
        const int start = s.samples;
        s.tighten(long_curve + 2 * 1000 * (windows + 1));
        if (!run_events_until([&] { return s.samples - start >= long_curve; }, 120000)) {
            state.SkipWithError("the long curve did not arrive");
            return;
        }
        for (int w = 0; w < windows; ++w)
            streaming.push_back(station_share(s.sensor, 1000));
        state.counters["curve_points_at_end"] = s.samples - start;
        report_shares(state, "station CPU streaming 2,000 samples/s onto a 120,000-point curve, window shown",
                      streaming, polling, 0.20);
        run_events_until([] { return false; }, 3000); // the curve ends
    }
}
BENCHMARK(BM_StationCpuShareStreamingOnA120kCurve)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return station_bench::run_benchmarks(argc, argv); }
