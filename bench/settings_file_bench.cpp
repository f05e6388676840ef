// Reading the settings file at start-up, with N hand-edited keys in [export]
// (which the template lists search twice), against a plain read of the same
// bytes (decoding and splitting them into lines). The figure is the ratio of
// the two times; it stays flat as N grows while reading is linear in the
// file's size (it was quadratic: 30,000 keys held a start for seconds).
#include "core/platform/ini_file.h"
#include "core/platform/windows1252.h"
#include "core/settings/station_settings.h"

#include <QByteArray>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

QByteArray settings_with_export_keys(int keys)
{
    QByteArray file = "[Program]\r\nversion=31100\r\n[export]\r\ntemplate_num=3\r\n";
    for (int i = 0; i < keys; ++i)
        file += "key" + QByteArray::number(i) + "=\r\n";
    return file;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StartUpReadOfExportKeys(benchmark::State &state)
{
    const QByteArray file = settings_with_export_keys(int(state.range(0)));
    SettingsEnvironment env;
    env.documents_folder = QStringLiteral("/home/operator/Documents");
    env.language_file_exists = [](const QString &) { return true; };
    double station_seconds = 0;
    double plain_seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        IniFile ini;
        ini.parse(file);
        StationSettings settings;
        restore_ini_values(ini, settings, env);
        benchmark::DoNotOptimize(settings.results_template_list.entries.size());
        station_seconds += seconds_since(start);

        start = std::chrono::steady_clock::now();
        const QStringList lines = from_windows1252(file).split(QChar('\n'));
        benchmark::DoNotOptimize(lines.size());
        plain_seconds += seconds_since(start);
    }
    state.counters["keys"] = double(state.range(0));
    state.counters["ratio"] = plain_seconds > 0 ? station_seconds / plain_seconds : 0;
}
BENCHMARK(BM_StartUpReadOfExportKeys)->Arg(3000)->Arg(30000)->Arg(110000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
