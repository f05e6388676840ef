// Status records per second that the station polls from the simulated sensor
// over a pseudo-terminal, in seconds of their own, over the 50 a second the
// station polls at (goal: at least the 40 a second the display wants, 0.8).
#include "sensor_sim.h"
#include "support/ratio_summary.h"
#include "support/station_bench.h"

#include <QElapsedTimer>

namespace {

void BM_StatusPollOverPty(benchmark::State &state)
{
    sensor_sim::SimOptions o;
    o.pty = true;
    sensor_sim::SensorSim sim(o);
    QString error;
    if (!sim.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    station_bench::StationOnPty station(sim.pty_path());
    if (!station.connect()) {
        state.SkipWithError("the station did not identify the simulated sensor");
        return;
    }
    int records = 0;
    qint64 elapsed_ms = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const int before = sim.count_of("RR");
        QElapsedTimer t;
        t.start();
        station_bench::run_events_for(1000);
        const qint64 ms = t.elapsed();
        const int got = sim.count_of("RR") - before;
        elapsed_ms += ms;
        records += got;
        ratios.push_back(ms > 0 ? 1000.0 * got / double(ms) / 50.0 : 0.0);
    }
    state.counters["records_per_s"] = elapsed_ms > 0 ? 1000.0 * records / double(elapsed_ms) : 0.0;
    bench_ratio::report(state, "status records per second", "the station's poll rate of 50 a second", ratios, 0.8, true);
}
BENCHMARK(BM_StatusPollOverPty)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return station_bench::run_benchmarks(argc, argv); }
