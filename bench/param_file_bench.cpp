// Reading a parameter file (.kqp) as the parameter page's load command does,
// against a plain read of the same bytes (decoding them and splitting them
// into lines), timed in alternating pairs. The files: a few parameters, the
// whole of both tables, and the whole tables with N hand-edited lines in
// [Param]. The ratio stays flat while reading is linear in the file's size.
#include "core/platform/windows1252.h"
#include "parameters/param_file.h"
#include "support/ratio_summary.h"

#include <QByteArray>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr double goal_ratio = 10;
constexpr int pairs = 15;

ParamTable table_with(int implemented)
{
    ParamTable t{};
    for (int n = 0; n < param_list_number && n < implemented; ++n) {
        Param_t &e = t[size_t(n)];
        e.implemented = true;
        e.Value = 1000 + n * 37;
        if (is_text_param(n))
            e.text = QStringLiteral("SIM-TT 50Nm     ");
    }
    return t;
}

QByteArray param_file(int implemented, int added_lines)
{
    ParamFileContent c;
    c.part_no = QStringLiteral("P-100");
    c.part_name = QStringLiteral("Bracket left");
    c.part_batch = QStringLiteral("B7");
    c.part_comment = QStringLiteral("first run");
    c.snr = QStringLiteral("SIM000000001");
    fill_param_sections(c, table_with(implemented), table_with(implemented));
    QByteArray bytes = param_file_bytes(c);
    // Hand-edited lines go at the end of [Param], before [Calib_Param].
    QByteArray added;
    for (int i = 0; i < added_lines; ++i)
        added += "note" + QByteArray::number(i) + "=checked " + QByteArray::number(i) + "\r\n";
    const qsizetype calib = bytes.indexOf("[Calib_Param]");
    bytes.insert(calib < 0 ? bytes.size() : calib, added);
    return bytes;
}

// Enough calls per timing that one lasts several milliseconds, and at least
// three, so a large file's first touch of fresh memory is not the figure.
int calls_for(qsizetype bytes)
{
    return int(std::max<qsizetype>(3, 8'000'000 / std::max<qsizetype>(bytes, 1)));
}

void BM_ReadParameterFile(benchmark::State &state)
{
    const int implemented = int(state.range(0));
    const int added_lines = int(state.range(1));
    const QByteArray file = param_file(implemented, added_lines);
    auto station_read = [&] {
        const ParamFileContent c = parse_param_file(file);
        benchmark::DoNotOptimize(c.params.size());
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
    state.counters["bytes"] = double(file.size());
    const std::string what = "parameter file, " + std::to_string(std::min(implemented, param_list_number)) +
                             " parameters a table and " + std::to_string(added_lines) + " added lines (" +
                             std::to_string(file.size()) + " bytes)";
    bench_ratio::report(state, what, "decoding and splitting the same bytes", f.ratios, goal_ratio);
}
BENCHMARK(BM_ReadParameterFile)
    ->Args({8, 0})
    ->Args({param_list_number, 0})
    ->Args({param_list_number, 3000})
    ->Args({param_list_number, 30000})
    ->Args({param_list_number, 110000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
