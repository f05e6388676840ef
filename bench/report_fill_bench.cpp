// Filling a template with 10,000 rows of 45 fields (the size of a large
// results export), beside libxlsxwriter writing the same cells into a new
// workbook. The figure is the ratio of the two times.

#include "core/platform/private_temp_folder.h"
#include "exports/report/report.h"
#include "exports/report/report_table.h"

#include <QCoreApplication>
#include <QDir>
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

struct BenchRow {
    std::array<report::Value, field_count> values;
    static const QStringList &field_names()
    {
        static const QStringList names = [] {
            QStringList n;
            for (int i = 0; i < field_count; ++i)
                n << QStringLiteral("F%1").arg(i);
            return n;
        }();
        return names;
    }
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

void BM_ReportFill(benchmark::State &state)
{
    Data &d = data();
    std::vector<const BenchRow *> pointers;
    for (const BenchRow &r : d.rows)
        pointers.push_back(&r);
    report::RowObjectTable<BenchRow> table(pointers);
    const QString out = d.dir.filePath(QStringLiteral("filled.xlsx"));
    for (auto _ : state) {
        report::Report r;
        r.set_allow_overwrite(true);
        r.add_table(QStringLiteral("ExportValues"), &table);
        if (!r.run(d.template_path, out))
            state.SkipWithError(r.error_text().toUtf8().constData());
    }
    state.counters["cells/s"] = benchmark::Counter(double(row_count) * field_count, benchmark::Counter::kIsIterationInvariantRate);
}

void write_with_xlsxwriter(benchmark::State &state, bool constant_memory)
{
    Data &d = data();
    const QByteArray out = d.dir.filePath(QStringLiteral("xlsxwriter.xlsx")).toLocal8Bit();
    const QByteArray tmp = d.dir.path().toLocal8Bit();
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
        options.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *wb = workbook_new_opt(out.constData(), &options);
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
                    worksheet_write_number(ws, xr, lxw_col_t(f), v.number_value(),
                                           v.is_date_kind() ? date_format : nullptr);
            }
        }
        worksheet_write_formula(ws, lxw_row_t(row_count + 1), 0, "=SUM(A2:A10001)", nullptr);
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
    state.counters["cells/s"] = benchmark::Counter(double(row_count) * field_count, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LibXlsxWriter(benchmark::State &state) { write_with_xlsxwriter(state, false); }
void BM_LibXlsxWriterConstantMemory(benchmark::State &state) { write_with_xlsxwriter(state, true); }

} // namespace

BENCHMARK(BM_ReportFill)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibXlsxWriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibXlsxWriterConstantMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
