// The graph export of a full curve export set: 20 curves of 5,000 samples
// read from their graph files into rows of 140 fields, filled into a
// template, beside libxlsxwriter writing the same cells into a new workbook.
// The figure is the ratio of the two times.

#include "core/curves/graph_file.h"
#include "core/platform/private_temp_folder.h"
#include "exports/graph/graph_export_rows.h"
#include "exports/report/report.h"
#include "exports/report/report_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

constexpr int curve_count = 20;
constexpr int sample_count = 5000;

struct Data {
    QTemporaryDir dir{private_temp_folder() + QStringLiteral("/bench-XXXXXX")};
    QStringList graph_files;
    QString template_path;

    Data()
    {
        for (int c = 0; c < curve_count; ++c) {
            QByteArray text = "KQG V1.4\r\nTT\r\n";
            for (int i = 0; i < sample_count; ++i) {
                const double t = (i + 1) * 0.001;
                text += graph_number(c + i * 0.004) + ';' + graph_number(i * 0.5) + ';' + graph_number(t) + ';' +
                        graph_number(120) + ';' + graph_number(3.5 + i * 0.001) + ';' + graph_number(0.25) + ';' +
                        (i == 4000 ? "P" : "") + "\r\n";
            }
            const QString path = dir.filePath(QStringLiteral("vq_temp_%1.kqg").arg(c));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text);
            graph_files << path;
        }
        // The template: a header row, the band row of 140 tags, a chart-free end row.
        template_path = dir.filePath(QStringLiteral("graph_template.xlsx"));
        lxw_workbook *wb = workbook_new(template_path.toLocal8Bit().constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        const QStringList &names = GraphExportRow::field_names();
        for (int f = 0; f < names.size(); ++f) {
            worksheet_write_string(ws, 0, lxw_col_t(f), names[f].toUtf8().constData(), nullptr);
            worksheet_write_string(ws, 1, lxw_col_t(f), ("<#ExportValues." + names[f] + ">").toUtf8().constData(), nullptr);
        }
        worksheet_write_string(ws, 2, 0, "End", nullptr);
        workbook_close(wb);
    }
};

Data &data()
{
    static Data d;
    return d;
}

const double cells = double(curve_count) * sample_count * GraphExportRow::per_curve;

// What the station does on "Export": the rows from the files, then the report.
void BM_GraphExportReport(benchmark::State &state)
{
    Data &d = data();
    const QString out = d.dir.filePath(QStringLiteral("graph.xlsx"));
    for (auto _ : state) {
        const ExportSetRows set = graph_rows_from_export_set(d.graph_files, ExportSetUnits{});
        std::vector<const GraphExportRow *> pointers;
        pointers.reserve(set.rows.size());
        for (const GraphExportRow &r : set.rows)
            pointers.push_back(&r);
        report::RowObjectTable<GraphExportRow> table(std::move(pointers));
        report::Report r;
        r.set_allow_overwrite(true);
        r.add_table(QStringLiteral("ExportValues"), &table);
        if (!set.ok() || !r.run(d.template_path, out))
            state.SkipWithError(r.error_text().toUtf8().constData());
    }
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

// libxlsxwriter writing the same cells from the same rows (the rows are read
// from the files in each run too, so both sides do the same reading).
void BM_GraphExportLibXlsxWriter(benchmark::State &state)
{
    Data &d = data();
    const QByteArray out = d.dir.filePath(QStringLiteral("xlsxwriter.xlsx")).toLocal8Bit();
    const QByteArray tmp = d.dir.path().toLocal8Bit();
    for (auto _ : state) {
        const ExportSetRows set = graph_rows_from_export_set(d.graph_files, ExportSetUnits{});
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *wb = workbook_new_opt(out.constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        const QStringList &names = GraphExportRow::field_names();
        for (int f = 0; f < names.size(); ++f)
            worksheet_write_string(ws, 0, lxw_col_t(f), names[f].toUtf8().constData(), nullptr);
        for (size_t r = 0; r < set.rows.size(); ++r)
            for (int f = 0; f < GraphExportRow::field_count; ++f) {
                const report::Value &v = set.rows[r].values[size_t(f)];
                if (!v.is_null())
                    worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(f), v.number_value(), nullptr);
            }
        worksheet_write_string(ws, lxw_row_t(set.rows.size() + 1), 0, "End", nullptr);
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_GraphExportReport)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GraphExportLibXlsxWriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
