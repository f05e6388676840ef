// The station's share of one core while the simulated sensor streams curve
// samples at 2,000 a second over a pseudo-terminal and the station records
// and draws them, beside its share while it only polls status records. The
// sensor runs on a thread of its own, whose CPU time is taken out, so the
// figures are the station's alone (medians of several rounds). Goal:
// streaming at most 25 % of a core.
#include "sensor_sim.h"
#include "support/station_bench.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <memory>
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

// The simulated sensor on its own thread.
class SensorThread {
public:
    SensorThread()
    {
        thread_.start();
        context_.moveToThread(&thread_);
    }
    ~SensorThread()
    {
        in_thread([this] { sim_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    bool start(QString *error)
    {
        bool ok = false;
        in_thread([&] {
            sensor_sim::SimOptions o;
            o.pty = true;
            sim_ = std::make_unique<sensor_sim::SensorSim>(o);
            ok = sim_->start(error);
        });
        return ok;
    }
    QString pty_path()
    {
        QString path;
        in_thread([&] { path = sim_->pty_path(); });
        return path;
    }
    void tighten(const sensor_sim::TighteningPlan &plan)
    {
        in_thread([&] { sim_->tighten(plan); });
    }
    double cpu_seconds_used()
    {
        double s = 0;
        in_thread([&] { s = cpu_seconds(CLOCK_THREAD_CPUTIME_ID); });
        return s;
    }

private:
    template <class F>
    void in_thread(F f)
    {
        QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
    }
    QThread thread_;
    QObject context_;
    std::unique_ptr<sensor_sim::SensorSim> sim_;
};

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

void BM_StationCpuShareStreaming2000SamplesPerSecond(benchmark::State &state)
{
    SensorThread sensor;
    QString error;
    if (!sensor.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    station_bench::StationOnPty station(sensor.pty_path(), true);
    TForm1 *window = &station.window();
    if (!station.connect()) {
        state.SkipWithError("the station did not identify the simulated sensor");
    } else {
        window->btnplayClick(); // record and draw
        int samples = 0;
        QObject::connect(&window->recorder, &CurveRecorder::sample_passed_on, [&samples] { ++samples; });
        for (auto _ : state) {
            // Several rounds, each polling alone and then streaming one
            // tightening; the medians stand against the machine's other load.
            std::vector<double> polling, streaming, rates;
            for (int round = 0; round < rounds; ++round) {
                polling.push_back(station_share(sensor, measure_ms));
                sensor_sim::TighteningPlan plan;
                plan.interval_code = 0; // 0.5 ms per sample: 2,000 a second
                plan.samples = 2 * (measure_ms + 1000);
                sensor.tighten(plan);
                run_events_for(300);
                const int samples_before = samples;
                streaming.push_back(station_share(sensor, measure_ms));
                rates.push_back(1000.0 * (samples - samples_before) / measure_ms);
                run_events_until([] { return false; }, 1500); // the curve ends
            }
            const double polling_share = median(polling), streaming_share = median(streaming);
            state.counters["samples_per_s"] = median(rates);
            state.counters["cpu_share_polling"] = polling_share;
            state.counters["cpu_share_streaming"] = streaming_share;
            state.counters["cpu_share_streaming_max"] = *std::max_element(streaming.begin(), streaming.end());
            state.counters["ratio"] = polling_share > 0 ? streaming_share / polling_share : 0;
            state.counters["goal_met"] = streaming_share <= 0.25 ? 1 : 0;
        }
    }
}
BENCHMARK(BM_StationCpuShareStreaming2000SamplesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return station_bench::run_benchmarks(argc, argv); }
