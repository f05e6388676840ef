// Reading the settings file at start-up against a plain read of the same
// bytes (decoding them and splitting them into lines), timed in alternating
// pairs. The file is the one the station writes with its defaults, and the
// same with N hand-edited keys in [export] (which the template lists search
// twice). The ratio stays flat as N grows while reading is linear in the
// file's size (it was quadratic: 30,000 keys held a start for seconds).
#include "core/platform/ini_file.h"
#include "core/platform/windows1252.h"
#include "core/settings/station_settings.h"
#include "support/ratio_summary.h"

#include <QByteArray>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr double goal_ratio = 10;
constexpr int pairs = 15;

SettingsEnvironment bench_environment()
{
    SettingsEnvironment env;
    env.documents_folder = QStringLiteral("/home/operator/Documents");
    env.language_file_exists = [](const QString &) { return true; };
    return env;
}

QByteArray settings_with_export_keys(int keys)
{
    IniFile ini;
    store_ini_values(ini, default_station_settings(bench_environment()));
    for (int i = 0; i < keys; ++i)
        ini.write_string(QStringLiteral("export"), QStringLiteral("key") + QString::number(i), QString());
    return ini.to_bytes();
}

// Enough calls per timing that one lasts several milliseconds, and at least
// three, so a large file's first touch of fresh memory is not the figure.
int calls_for(qsizetype bytes)
{
    return int(std::max<qsizetype>(3, 8'000'000 / std::max<qsizetype>(bytes, 1)));
}

void BM_StartUpReadOfExportKeys(benchmark::State &state)
{
    const QByteArray file = settings_with_export_keys(int(state.range(0)));
    const SettingsEnvironment env = bench_environment();
    auto station_read = [&] {
        IniFile ini;
        ini.parse(file);
        StationSettings settings;
        restore_ini_values(ini, settings, env);
        benchmark::DoNotOptimize(settings.results_template_list.entries.size());
    };
    auto plain_read = [&] {
        const QStringList lines = from_windows1252(file).split(QChar('\n'));
        benchmark::DoNotOptimize(lines.size());
    };
    bench_ratio::Pairs f;
    for (auto _ : state) {
        f = bench_ratio::time_pairs(station_read, plain_read, pairs, calls_for(file.size()));
        state.SetIterationTime(f.ours / 1000);
    }
    state.counters["keys"] = double(state.range(0));
    state.counters["bytes"] = double(file.size());
    const std::string what = "settings file with " + std::to_string(state.range(0)) + " added [export] keys (" +
                             std::to_string(file.size()) + " bytes)";
    bench_ratio::report(state, what, "decoding and splitting the same bytes", f.ratios, goal_ratio);
}
BENCHMARK(BM_StartUpReadOfExportKeys)
    ->Arg(0)
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(110000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
