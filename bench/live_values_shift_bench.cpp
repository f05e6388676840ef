// A shift's load: back-to-back tightenings of 40 samples, each with its
// result, while the station saves every curve's graph file, writes the
// results' daily file and the results database (a private MariaDB), and
// polls status records. Reported: the status records polled in each 10 s
// window over the 50 a second the station polls at (goal at least 0.98 in
// every window), and the resident memory at the end over minute 5 (goal at
// most 1.05 after 30 minutes). BRISVANE_SHIFT_MINUTES sets the length
// (default 6; the goal's run is 30).
#include "sensor_sim.h"
#include "support/mariadb_server.h"
#include "support/ratio_summary.h"
#include "support/sensor_thread.h"
#include "support/station_bench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int window_ms = 10000;
constexpr int tightening_every_ms = 250;

double resident_kb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

void BM_ShiftLoad(benchmark::State &state)
{
    const int minutes = qEnvironmentVariableIsSet("BRISVANE_SHIFT_MINUTES")
                            ? qMax(6, qEnvironmentVariableIntValue("BRISVANE_SHIFT_MINUTES"))
                            : 6;
    brisvane_test::MariaDbServer db;
    if (!db.start()) {
        state.SkipWithError(db.error().toStdString().c_str());
        return;
    }
    SensorThread sensor;
    QString error;
    // The sim shares this process: a history of every frame of the shift
    // would count as the station's memory. The polls are tallied instead.
    if (!sensor.start(&error, 1000)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    QTemporaryDir files;
    station_bench::StationOnPty station(sensor.pty_path(), true);
    TForm1 &window = station.window();
    window.settings.auto_save_graph = 1;
    window.settings.auto_save_graph_path = files.filePath(QStringLiteral("graphs"));
    window.settings.auto_save_results = 1;
    window.settings.auto_save_results_path = files.filePath(QStringLiteral("results"));
    QDir().mkpath(window.settings.auto_save_graph_path);
    QDir().mkpath(window.settings.auto_save_results_path);
    window.settings.results_database = true;
    window.settings.results_database_type = 0;
    window.settings.results_database_server = db.server();
    window.settings.results_database_port = db.port();
    window.settings.results_database_name = db.database();
    window.settings.results_database_username = db.username();
    window.settings.results_database_password = db.password();
    window.apply_results_database_settings();
    if (!station.connect()) {
        state.SkipWithError("the station did not identify the simulated sensor");
        return;
    }
    window.btnplayClick(); // record and draw

    for (auto _ : state) {
        std::vector<double> polling;
        double at_minute_5 = 0, at_end = 0;
        QElapsedTimer shift;
        shift.start();
        QElapsedTimer window_clock;
        window_clock.start();
        sensor.start_tally("RR");
        qint64 window_start_records = 0;
        while (shift.elapsed() < qint64(minutes) * 60000) {
            sensor_sim::TighteningPlan plan;
            plan.samples = 40;
            plan.interval_code = 1; // 1 ms a sample
            sensor.tighten(plan);
            station_bench::run_events_for(tightening_every_ms);
            if (window_clock.elapsed() >= window_ms) {
                const qint64 records = sensor.tally_of("RR");
                polling.push_back(1000.0 * (records - window_start_records) / double(window_clock.elapsed()) / 50.0);
                window_start_records = records;
                window_clock.restart();
            }
            if (at_minute_5 == 0 && shift.elapsed() >= 5 * 60000)
                at_minute_5 = resident_kb();
        }
        at_end = resident_kb();
        // Where the worst window fell (its end, in seconds into the shift):
        // a dip at the start and one that comes back point to different causes.
        const auto worst = std::min_element(polling.begin(), polling.end());
        state.counters["polling_worst_window_end_s"] =
            worst == polling.end() ? 0 : double(std::distance(polling.begin(), worst) + 1) * window_ms / 1000;
        state.counters["minutes"] = minutes;
        state.counters["rss_minute_5_MB"] = at_minute_5 / 1024;
        state.counters["rss_end_MB"] = at_end / 1024;
        state.counters["results_rows"] = window.StringGrid_results ? window.StringGrid_results->model()->rowCount() : 0;
        bench_ratio::report(
            state, {bench_ratio::Figure{"status records polled in each 10 s window, per second",
                                        "the station's poll rate of 50 a second", polling, 0.98, true, "polling"},
                    bench_ratio::Figure{"resident memory at minute " + std::to_string(minutes), "at minute 5",
                                        {at_minute_5 > 0 ? at_end / at_minute_5 : 0}, 1.05, false, "memory"}});
    }
}
BENCHMARK(BM_ShiftLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return station_bench::run_benchmarks(argc, argv); }
