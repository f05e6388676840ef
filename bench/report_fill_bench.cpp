// Filling a template with 10,000 rows of 45 fields (the size of a large
// results export), beside libxlsxwriter writing the same cells into a new
// workbook, with shared strings (its default) and with inline strings
// (constant memory). The figures, taken in runs one after the other: the
// fill's time over each libxlsxwriter's (goal at most 1.0) and its file's
// size over each one's (goal at most 1.2).

#include "core/platform/private_temp_folder.h"
#include "exports/report/report.h"
#include "exports/report/report_table.h"
#include "exports/results/results_export_rows.h"
#include "support/ratio_summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

constexpr int row_count = 10000;
constexpr int field_count = 45;

// Field kinds of a results row: mostly numbers, some texts, a date and a time.
enum class Kind { number, text, date };
Kind kind_of(int field)
{
    if (field == 1 || field == 2)
        return Kind::date;
    if (field == 6 || field == 8 || field == 20 || (field >= 22 && field <= 25))
        return Kind::text;
    return Kind::number;
}

// The generic field names F0..F44 (the bench's own template), or the results
// export's own names (the tests' results template).
const QStringList &generic_field_names()
{
    static const QStringList names = [] {
        QStringList n;
        for (int i = 0; i < field_count; ++i)
            n << QStringLiteral("F%1").arg(i);
        return n;
    }();
    return names;
}

struct BenchRow {
    std::array<report::Value, field_count> values;
    static inline const QStringList *names = nullptr;
    static const QStringList &field_names() { return names ? *names : generic_field_names(); }
    report::Value value(int field) const { return values[size_t(field)]; }
};

struct Data {
    std::vector<BenchRow> rows;
    std::vector<std::string> texts; // per row and text field, for libxlsxwriter
    QTemporaryDir dir{private_temp_folder() + QStringLiteral("/bench-XXXXXX")};
    QString template_path;

    Data()
    {
        rows.resize(row_count);
        for (int r = 0; r < row_count; ++r) {
            for (int f = 0; f < field_count; ++f) {
                switch (kind_of(f)) {
                case Kind::number: rows[size_t(r)].values[size_t(f)] = report::Value::number(r * 0.125 + f); break;
                case Kind::date:
                    rows[size_t(r)].values[size_t(f)] = report::Value::date_time(
                        QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(r * 7));
                    break;
                case Kind::text:
                    rows[size_t(r)].values[size_t(f)] = report::Value::text(f == 6 ? QStringLiteral("Nm") : QStringLiteral("text %1").arg(r % 50));
                    break;
                }
            }
        }
        template_path = dir.filePath(QStringLiteral("template.xlsx"));
        // The template: a header row, the band row of 45 tags, a SUM below.
        lxw_workbook *wb = workbook_new(template_path.toLocal8Bit().constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        for (int f = 0; f < field_count; ++f) {
            worksheet_write_string(ws, 0, lxw_col_t(f), QStringLiteral("Field %1").arg(f).toUtf8().constData(), nullptr);
            worksheet_write_string(ws, 1, lxw_col_t(f), QStringLiteral("<#ExportValues.F%1>").arg(f).toUtf8().constData(), nullptr);
        }
        worksheet_write_formula(ws, 2, 0, "=SUM(A2:A2)", nullptr);
        workbook_close(wb);
    }
};

Data &data()
{
    static Data d;
    return d;
}

bool fill_report(const Data &d, const QString &template_path, const QString &out, QString &error)
{
    std::vector<const BenchRow *> pointers;
    pointers.reserve(d.rows.size());
    for (const BenchRow &r : d.rows)
        pointers.push_back(&r);
    report::RowObjectTable<BenchRow> table(std::move(pointers));
    report::Report r;
    r.set_allow_overwrite(true);
    r.add_table(QStringLiteral("ExportValues"), &table);
    if (!r.run(template_path, out)) {
        error = r.error_text();
        return false;
    }
    return true;
}

bool write_with_xlsxwriter(const Data &d, const QString &out, bool constant_memory)
{
    const QByteArray path = out.toLocal8Bit();
    const QByteArray tmp = d.dir.path().toLocal8Bit();
    lxw_workbook_options options{};
    options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *date_format = workbook_add_format(wb);
    format_set_num_format_index(date_format, 22);
    for (int f = 0; f < field_count; ++f)
        worksheet_write_string(ws, 0, lxw_col_t(f), "Field", nullptr);
    for (int r = 0; r < row_count; ++r) {
        const BenchRow &row = d.rows[size_t(r)];
        for (int f = 0; f < field_count; ++f) {
            const report::Value &v = row.values[size_t(f)];
            const lxw_row_t xr = lxw_row_t(r + 1);
            if (v.kind() == report::Value::Kind::text)
                worksheet_write_string(ws, xr, lxw_col_t(f), v.text_value().toUtf8().constData(), nullptr);
            else
                worksheet_write_number(ws, xr, lxw_col_t(f), v.number_value(), v.is_date_kind() ? date_format : nullptr);
        }
    }
    worksheet_write_formula(ws, lxw_row_t(row_count + 1), 0, "=SUM(A2:A10001)", nullptr);
    return workbook_close(wb) == LXW_NO_ERROR;
}

template <class Run>
double seconds_of(Run run)
{
    QElapsedTimer t;
    t.start();
    if (!run())
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

double size_of(const QString &path) { return double(QFileInfo(path).size()); }

// Runs of three: the fill, libxlsxwriter, libxlsxwriter with constant memory.
// The iteration time is the fill's. `results_template`: the tests' copy of the
// station's results template (styled date and time columns, a header of
// named values) rather than the bench's plain one.
void fill_beside_libxlsxwriter(benchmark::State &state, bool results_template)
{
    Data &d = data();
    const QString template_path = results_template
        ? QStringLiteral(BRISVANE_TEST_DATA_DIR "/exports/results_template.xlsx") : d.template_path;
    BenchRow::names = results_template ? &ResultsExportRow::field_names() : nullptr;
    const QString ours = d.dir.filePath(QStringLiteral("filled.xlsx"));
    const QString shared = d.dir.filePath(QStringLiteral("xlsxwriter.xlsx"));
    const QString inline_strings = d.dir.filePath(QStringLiteral("xlsxwriter_constant_memory.xlsx"));
    std::vector<double> time_shared, time_inline, size_shared, size_inline;
    {
        // One untimed round first: the first run of each side pays for cold caches.
        QString error;
        fill_report(d, template_path, ours, error);
        write_with_xlsxwriter(d, shared, false);
        write_with_xlsxwriter(d, inline_strings, true);
    }
    for (auto _ : state) {
        QString error;
        const double ours_s = seconds_of([&] { return fill_report(d, template_path, ours, error); });
        const double shared_s = seconds_of([&] { return write_with_xlsxwriter(d, shared, false); });
        const double inline_s = seconds_of([&] { return write_with_xlsxwriter(d, inline_strings, true); });
        if (ours_s < 0 || shared_s < 0 || inline_s < 0) {
            state.SkipWithError(ours_s < 0 ? error.toUtf8().constData() : "libxlsxwriter failed");
            return;
        }
        state.SetIterationTime(ours_s);
        time_shared.push_back(ours_s / shared_s);
        time_inline.push_back(ours_s / inline_s);
        size_shared.push_back(size_of(ours) / size_of(shared));
        size_inline.push_back(size_of(ours) / size_of(inline_strings));
    }
    state.counters["cells/s"] = benchmark::Counter(double(row_count) * field_count, benchmark::Counter::kIsIterationInvariantRate);
    bench_ratio::report(state, {{"results export time", "libxlsxwriter writing the same cells", time_shared, 1.0},
                                {"results export time", "libxlsxwriter with constant memory", time_inline, 1.0, false,
                                 "constant_memory_ratio"},
                                {"results export file size", "libxlsxwriter's file", size_shared, 1.2, false, "size_ratio"},
                                {"results export file size", "libxlsxwriter's file with constant memory", size_inline, 1.2,
                                 false, "constant_memory_size_ratio"}});
}

} // namespace

void BM_ReportFillBesideLibXlsxWriter(benchmark::State &state) { fill_beside_libxlsxwriter(state, false); }
void BM_ResultsTemplateFillBesideLibXlsxWriter(benchmark::State &state) { fill_beside_libxlsxwriter(state, true); }

BENCHMARK(BM_ReportFillBesideLibXlsxWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ResultsTemplateFillBesideLibXlsxWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
