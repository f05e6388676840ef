// The graph export of a full curve export set: 20 curves of 5,000 samples
// read from their graph files into rows of 140 fields, filled into a
// template, beside libxlsxwriter writing the same cells into a new workbook.
// The figures, taken in pairs run one after the other: the export's time
// over libxlsxwriter's (goal at most 1.0) and its file's size over
// libxlsxwriter's (goal at most 1.2).

#include "core/curves/graph_file.h"
#include "core/platform/private_temp_folder.h"
#include "exports/graph/graph_export_rows.h"
#include "exports/report/report.h"
#include "exports/report/report_table.h"
#include "support/ratio_summary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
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
        // BRISVANE_BENCH_KEEP keeps the workbooks for a look inside.
        if (qEnvironmentVariableIsSet("BRISVANE_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            fprintf(stderr, "workbooks kept in %s\n", qPrintable(dir.path()));
        }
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

// What the station does on "Export": the rows from the files, then the
// report. False with `error` when it failed.
bool export_report(const Data &d, const QString &out, QString &error)
{
    const ExportSetRows set = graph_rows_from_export_set(d.graph_files, ExportSetUnits{});
    std::vector<const GraphExportRow *> pointers;
    pointers.reserve(set.rows.size());
    for (const GraphExportRow &r : set.rows)
        pointers.push_back(&r);
    report::RowObjectTable<GraphExportRow> table(std::move(pointers));
    report::Report r;
    r.set_allow_overwrite(true);
    r.add_table(QStringLiteral("ExportValues"), &table);
    if (!set.ok() || !r.run(d.template_path, out)) {
        error = r.error_text();
        return false;
    }
    return true;
}

// libxlsxwriter writing the same cells from the same rows (the rows are read
// from the files in each run too, so both sides do the same reading).
bool export_libxlsxwriter(const Data &d, const QString &out)
{
    const QByteArray path = out.toLocal8Bit();
    const QByteArray tmp = d.dir.path().toLocal8Bit();
    const ExportSetRows set = graph_rows_from_export_set(d.graph_files, ExportSetUnits{});
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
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
    return workbook_close(wb) == LXW_NO_ERROR;
}

double seconds_of(const std::function<bool()> &run)
{
    QElapsedTimer t;
    t.start();
    if (!run())
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

// Pairs: the station's export, then libxlsxwriter. The iteration time is the
// station's.
void BM_GraphExportBesideLibXlsxWriter(benchmark::State &state)
{
    Data &d = data();
    const QString ours = d.dir.filePath(QStringLiteral("graph.xlsx"));
    const QString theirs = d.dir.filePath(QStringLiteral("xlsxwriter.xlsx"));
    std::vector<double> times, sizes;
    {
        // One untimed pair first: the first run of each side pays for cold caches.
        QString error;
        export_report(d, ours, error);
        export_libxlsxwriter(d, theirs);
    }
    for (auto _ : state) {
        QString error;
        const double ours_s = seconds_of([&] { return export_report(d, ours, error); });
        const double theirs_s = seconds_of([&] { return export_libxlsxwriter(d, theirs); });
        if (ours_s < 0 || theirs_s < 0) {
            state.SkipWithError(ours_s < 0 ? error.toUtf8().constData() : "libxlsxwriter failed");
            return;
        }
        state.SetIterationTime(ours_s);
        times.push_back(ours_s / theirs_s);
        sizes.push_back(double(QFileInfo(ours).size()) / double(QFileInfo(theirs).size()));
    }
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    bench_ratio::report(state, {{"graph export time", "libxlsxwriter (constant memory) writing the same cells", times, 1.0},
                                {"graph export file size", "libxlsxwriter's file of the same cells", sizes, 1.2, false,
                                 "size_ratio"}});
}

} // namespace

BENCHMARK(BM_GraphExportBesideLibXlsxWriter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
