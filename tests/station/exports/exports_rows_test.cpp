// The rows and names of the results export and the graph export, headless.

#include "core/curves/chart_series.h"
#include "core/curves/graph_file.h"
#include "core/results/results_table.h"
#include "exports/export_file_names.h"
#include "exports/graph/graph_export_rows.h"
#include "exports/results/automatic_results_export.h"
#include "exports/results/results_export_rows.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Fills only the cells the tests look at; the others stay empty, which the empty-cell checks rely
// on. Export fields 1 to 20 take the grid column of the same number, field 21 comes from VALIDCOL,
// and from field 22 on the source is one column lower, so r[21] ends up in field 22 and r[43] in
// field 44.
ResultRow grid_row(const QString &torque, const QString &valid = "1")
{
    ResultRow r;
    r[0] = "1";
    r[1] = "2026-03-05";
    r[2] = "14:07:09";
    r[3] = torque;
    r[4] = "-0.500";
    r[5] = "6.125";
    r[6] = "Nm";
    r[7] = "123.46";
    r[8] = "°";
    r[9] = "0x00A2";
    r[10] = "1500.00";
    r[20] = "mN";
    r[21] = "P-17";
    r[24] = "shift 2";
    r[25] = "12.5";
    r[27] = "3";
    r[28] = "1.25";
    r[43] = "8.5";
    r[VALIDCOL] = valid;
    return r;
}

// Rows keep the order of the list, and each gets its own second argument, 46000, 46001 and so on,
// so no two rows share one.
ResultsTable table_of(std::initializer_list<ResultRow> rows)
{
    ResultsTable t;
    double stamp = 46000;
    for (const ResultRow &r : rows)
        t.append(r, stamp++);
    return t;
}

// Returns a marker for a value that is not text, so a null or a number cannot pass a comparison
// with "".
QString text(const report::Value &v) { return v.kind() == report::Value::Kind::text ? v.text_value() : "<not text>"; }

} // namespace

TEST(ResultsExportRows, InvalidatedRowsAreLeftOutOrCountedByTheCheckBox)
{
    // All three rows carry "1" in cell 0 and only the middle one is invalidated. The numbers 1, 2,
    // 3 expected in field 0 can therefore only come from counting the exported rows, not from the
    // cell.
    const ResultsTable t = table_of({grid_row("1.5"), grid_row("2.5", "0"), grid_row("3.5")});
    const ResultsExportRows without = build_results_export_rows(t, false);
    ASSERT_TRUE(without.ok());
    ASSERT_EQ(without.rows.size(), 2u);
    EXPECT_EQ(without.rows[0].value(0).number_value(), 1);
    EXPECT_EQ(without.rows[1].value(0).number_value(), 2);
    // The second exported row holds the torque of the third table row: the invalidated one is
    // skipped and the numbering closes the gap.
    EXPECT_EQ(without.rows[1].value(3).number_value(), 3.5);

    const ResultsExportRows with = build_results_export_rows(t, true);
    ASSERT_EQ(with.rows.size(), 3u);
    EXPECT_EQ(with.rows[1].value(21).kind(), report::Value::Kind::boolean);
    EXPECT_EQ(with.rows[1].value(21).number_value(), 0) << "valid false on the invalidated row";
    EXPECT_EQ(with.rows[2].value(0).number_value(), 3);
}

TEST(ResultsExportRows, FieldsConvertFromTheirGridColumns)
{
    const ResultsExportRows out = build_results_export_rows(table_of({grid_row("12.345")}), false);
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(ResultsExportRow::field_names().size(), 45);
    EXPECT_EQ(ResultsExportRow::field_names()[44], "ivrel_angle_s8");
    const ResultsExportRow &r = out.rows[0];
    EXPECT_EQ(r.value(1).kind(), report::Value::Kind::date);
    EXPECT_EQ(r.value(2).kind(), report::Value::Kind::time);
    // A time is exported as a fraction of a day: 14:07:09 is 50829 seconds, and 50829 / 86400 is
    // about 0.5883.
    EXPECT_DOUBLE_EQ(r.value(2).number_value(), (14 * 3600 + 7 * 60 + 9) / 86400.0);
    EXPECT_EQ(r.value(3).number_value(), 12.345);
    EXPECT_EQ(text(r.value(6)), "Nm");
    EXPECT_EQ(r.value(9).number_value(), 0xA2) << "the result code is hexadecimal";
    EXPECT_EQ(r.value(10).number_value(), 1500);
    // An empty speed cell is allowed and still gives a text value, not a null. An empty torque
    // cell fails the whole export, as the next test shows.
    EXPECT_EQ(text(r.value(11)), "") << "an empty speed cell gives empty text";
    EXPECT_EQ(text(r.value(15)), "");
    EXPECT_EQ(text(r.value(20)), "mN");
    EXPECT_EQ(text(r.value(22)), "P-17") << "toolno from column 21";
    EXPECT_EQ(text(r.value(25)), "shift 2");
    EXPECT_EQ(r.value(26).number_value(), 12.5);
    EXPECT_EQ(text(r.value(27)), "");
    EXPECT_EQ(r.value(28).number_value(), 3);
    EXPECT_EQ(r.value(29).number_value(), 1.25) << "ivrel_torque_s1 from column 28";
    EXPECT_EQ(r.value(44).number_value(), 8.5) << "ivrel_angle_s8 from column 43";
}

TEST(ResultsExportRows, CellsThatDoNotConvertFailTheExport)
{
    struct Case {
        int column;
        QString text;
    };
    // Each case spoils one cell: a missing torque, a decimal comma, a date in another order, an
    // hour past 23, a word for a number, and letters that are not hexadecimal digits.
    for (const Case &c : {Case{3, ""}, Case{3, "12,5"}, Case{1, "05.03.2026"}, Case{2, "25:00:00"}, Case{7, "x"},
                          Case{9, "0xZZ"}}) {
        ResultRow bad = grid_row("1.0");
        bad[size_t(c.column)] = c.text;
        // The good row comes first, so bad_row 2 shows that rows are counted from 1, while
        // bad_column is the plain grid index. The rows must be empty at the end although row 1
        // converted: a failure hands back nothing partial.
        const ResultsExportRows out = build_results_export_rows(table_of({grid_row("1.0"), bad}), true);
        EXPECT_EQ(out.failure, ResultsExportRows::Failure::cell_not_converted) << c.column << " " << c.text.toStdString();
        EXPECT_EQ(out.bad_row, 2);
        EXPECT_EQ(out.bad_column, c.column);
        EXPECT_TRUE(out.rows.empty());
    }
}

TEST(ResultsExportRows, EveryRowInvalidatedIsNothingToExport)
{
    const ResultsTable t = table_of({grid_row("1.5", "0"), grid_row("2.5", "0")});
    // Leaving out the invalidated rows empties the export, which is reported like an empty table.
    // With the check box set, the same two rows are exported, but an empty table still fails.
    EXPECT_EQ(build_results_export_rows(t, false).failure, ResultsExportRows::Failure::nothing_to_export);
    EXPECT_TRUE(build_results_export_rows(t, true).ok());
    EXPECT_EQ(build_results_export_rows(ResultsTable(), true).failure, ResultsExportRows::Failure::nothing_to_export);
}

TEST(ExportFileNames, DateFormatsOfTheSettings)
{
    const QDateTime when(QDate(2026, 3, 5), QTime(7, 8, 9, 45));
    // Letters count without regard to case. "mm" is the month until an hour has come before it,
    // then the minutes: "yyyymmdd_hhmmss" gives 03 first and 08 later. "nn" is the minutes
    // anywhere, "mmm" the short month name, and quoted text is copied. Slash and colon come out as
    // "-", since a file name cannot hold them on every platform.
    const std::pair<const char *, const char *> cases[] = {
        {"YYYY-MM-DD", "2026-03-05"},
        {"YYYY-MM-DD_HH-NN-SS", "2026-03-05_07-08-09"},
        {"dd.mm.yy", "05.03.26"},
        {"yyyymmdd_hhmmss", "20260305_070809"},
        {"d/m/yyyy hh:mm", "5-3-2026 07-08"},
        {"yyyy'year'mmm", "2026yearMar"},
        {"hh-nn-ss.zzz", "07-08-09.045"},
    };
    for (const auto &[format, expected] : cases)
        EXPECT_EQ(format_date_time(format, when), expected) << format;
}

TEST(ExportFileNames, AutomaticNamesTakeOnlyPlainNames)
{
    // A case without a name expects the function to refuse the parts, not to clean them up.
    struct Case {
        const char *scan, *partno, *batch;
        std::optional<QString> name;
    };
    // A scan code that is not blank replaces the part number, the batch follows only when it is
    // not blank, and the date part closes the name. Parts are trimmed first, so " 4711 " and " B "
    // give "4711_B_D". With ".." as scan code the valid part number "P" does not step in: the
    // result is no name at all.
    const Case cases[] = {
        {"", "P", "B", "P_B_D"},
        {"4711", "P", "", "4711_D"},
        {"", "A17", "   ", "A17_D"},
        {" 4711 ", "P", " B ", "4711_B_D"},
        {"..", "P", "", std::nullopt},
        {"", "../x", "", std::nullopt},
        {"4711", "P", "a/b", std::nullopt},
        {"C:x", "P", "", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(automatic_export_name(c.scan, c.partno, c.batch, "D"), c.name) << c.scan << "|" << c.partno << "|" << c.batch;
}

TEST(ExportFileNames, AnEarlierExportOrItsPdfIsNeverReplaced)
{
    const QString dir = brisvane_test::test_home() + "/unique";
    QDir().mkpath(dir);
    // Nothing is in the folder yet, so the name is used without a number.
    EXPECT_EQ(unique_export_path(dir, "P_D", ".xlsx", {".pdf"}), dir + "/P_D.xlsx");
    // The temporary QFile closes at the end of the statement and leaves an empty file behind,
    // which is enough to make the name taken.
    QFile(dir + "/P_D.xlsx").open(QIODevice::WriteOnly);
    QFile(dir + "/P_D_2.pdf").open(QIODevice::WriteOnly);
    // P_D is taken by its .xlsx and P_D_2 by a .pdf alone, so the first free number is 3. A number
    // counts as free only if neither the workbook nor a file with one of the extra extensions
    // exists.
    EXPECT_EQ(unique_export_path(dir, "P_D", ".xlsx", {".pdf"}), dir + "/P_D_3.xlsx");
    // Only the last extension is replaced; the dot inside the name stays.
    EXPECT_EQ(pdf_path_beside(dir + "/a.b.xlsx"), dir + "/a.b.pdf");
}

TEST(AutomaticResultsExport, TemplateAndOutputOfEachPath)
{
    const QString dir = brisvane_test::test_home() + "/plan";
    QDir().mkpath(dir + "/templates");
    QDir().mkpath(dir + "/out");
    const QString fixed = brisvane_test::data_path("exports/results_template.xlsx");
    QFile::copy(fixed, dir + "/templates/4711.xlsx");
    QFile::copy(fixed, dir + "/templates/4712.xlsm");
    // One set of inputs is carried through all the steps below and each step changes a few fields,
    // so the steps depend on their order.
    AutomaticResultsExportInputs in;
    in.bc_template_path = dir + "/templates";
    in.bc_excel_path = dir + "/out";
    in.date_time_format = "YYYY-MM-DD";
    in.now = QDateTime(QDate(2026, 3, 5), QTime(8, 0));
    in.partno = "P";
    in.batch = "B";

    in.fixed_template = true;
    in.export_template = fixed;
    auto plan = plan_automatic_results_export(in);
    EXPECT_EQ(plan.template_path, fixed);
    EXPECT_EQ(plan.output_path, dir + "/out/P_B_2026-03-05.xlsx") << "empty scan code: the part number leads";

    // Without the fixed template the scan code picks the file in the template folder, and it also
    // takes the place of the part number in the output name.
    in.fixed_template = false;
    in.scan_code = "4711";
    plan = plan_automatic_results_export(in);
    EXPECT_EQ(plan.template_path, dir + "/templates/4711.xlsx");
    EXPECT_EQ(plan.output_path, dir + "/out/4711_B_2026-03-05.xlsx");
    EXPECT_FALSE(plan.macro_output);

    // The output takes over the extension of the template that was found, so an .xlsm template
    // gives an .xlsm output and sets macro_output.
    in.fixed_template = true;
    in.export_template = dir + "/missing.xlsx";
    in.scan_code = "4712";
    plan = plan_automatic_results_export(in);
    EXPECT_EQ(plan.template_path, dir + "/templates/4712.xlsm") << "a missing fixed template falls back to the .xlsm";
    EXPECT_EQ(plan.output_path, dir + "/out/4712_B_2026-03-05.xlsm");
    EXPECT_TRUE(plan.macro_output);

    in.scan_code = "4713";
    EXPECT_EQ(plan_automatic_results_export(in).failure, AutomaticResultsExportPlan::Failure::no_template);
    // Joined to the template folder, this scan code would lead back to the existing 4711.xlsx. The
    // failure therefore shows that the name itself is refused, not that a file was lacking.
    in.scan_code = "../templates/4711";
    EXPECT_EQ(plan_automatic_results_export(in).failure, AutomaticResultsExportPlan::Failure::no_template)
        << "a scan code that is no plain name finds no template outside the folder";
    // Here the template is found and the scan code is empty, so the part number has to lead the
    // output name. The failure differs from the one before: it is about the name, not the
    // template.
    in.fixed_template = true;
    in.export_template = fixed;
    in.scan_code = "";
    in.partno = "../up";
    EXPECT_EQ(plan_automatic_results_export(in).failure, AutomaticResultsExportPlan::Failure::not_a_plain_name);
}

namespace {

// A row holds the fields of all curves in one flat list, so a field is found at curve * per_curve
// + offset, with curves counted from 0. Indexes are not checked, and the reference is valid only
// as long as the rows live.
const report::Value &at(const std::vector<GraphExportRow> &rows, size_t row, int curve, GraphExportRow::Offset o)
{
    return rows[row].values[size_t(curve * GraphExportRow::per_curve + o)];
}

// A curve of `samples` points at 1 ms, speed and power from sample `speed_from`.
void record_curve(CurveChart &chart, int samples, int speed_from)
{
    // Speed and power get fewer points than torque when they start late: with 12 samples from
    // sample 5 they hold 7 points, and their point 0 belongs to sample 5. Sample 1 gets no
    // external value, which leaves a gap inside the curve.
    for (int i = 0; i < samples; ++i) {
        const double t = i * 0.001, torque = 0.1 * i;
        chart.series(1).add(i * 2.0, torque);
        chart.series(2).add(t, torque);
        if (i >= speed_from) {
            chart.series(5).add(t, 100 + i);
            chart.series(9).add(t, 10 + i);
        }
        if (i != 1)
            chart.series(14).add(t, 0.5);
    }
    // The marks are copied from series 2, so their times match a sample exactly. A curve needs at
    // least 10 samples, because point 9 is read here.
    for (int marked : {3, 9}) // snug point and peak
        chart.series(18).add(chart.series(2).x(size_t(marked)), chart.series(2).y(size_t(marked)));
}

QString write_graph(const QString &name, const QByteArray &type, int lines)
{
    QByteArray text = "KQG V1.4\r\n" + type + "\r\n";
    for (int i = 0; i < lines; ++i) {
        text += graph_number(1 + i) + ";" + graph_number(i) + ";" + graph_number(i * 0.001) + ";";
        text += i < 5 ? QByteArray(";") : graph_number(7) + ";" + graph_number(8);
        text += ";" + graph_number(2) + ";" + (i == 3 ? "P" : "") + "\r\n";
    }
    const QString path = brisvane_test::test_home() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    // The file is closed and its buffer written out when f goes out of scope, so the caller can
    // read the path at once.
    return path;
}

} // namespace

TEST(GraphExportRows, ChartCurveWithLateSpeedAndTheSelectedUnit)
{
    CurveChart chart;
    record_curve(chart, 12, 5);
    // The first factor applies to torque and snug, the second to the external channel: 0.2 * 100
    // is 20 and 0.5 * 1000 is 500. Angle, time, speed and power keep their values.
    const auto rows = graph_rows_from_chart(chart, 100 /* cNm */, 1000);
    ASSERT_EQ(rows.size(), 12u);
    // With seven fields per curve, index 7 * 19 + 6 is the last field of the twentieth curve.
    EXPECT_EQ(GraphExportRow::field_names()[7 * 19 + 6], "Snug20");
    EXPECT_DOUBLE_EQ(at(rows, 2, 0, GraphExportRow::torque).number_value(), 20) << "0.2 N·m in cNm";
    EXPECT_DOUBLE_EQ(at(rows, 2, 0, GraphExportRow::angle).number_value(), 4) << "angle not scaled";
    EXPECT_DOUBLE_EQ(at(rows, 2, 0, GraphExportRow::elapsed_time).number_value(), 0.002);
    for (size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(text(at(rows, r, 0, GraphExportRow::speed)), "") << r;
        EXPECT_EQ(text(at(rows, r, 0, GraphExportRow::power)), "") << r;
    }
    EXPECT_EQ(at(rows, 5, 0, GraphExportRow::speed).number_value(), 105) << "speed sample 0 in row 5";
    EXPECT_EQ(at(rows, 6, 0, GraphExportRow::power).number_value(), 16);
    EXPECT_DOUBLE_EQ(at(rows, 0, 0, GraphExportRow::external).number_value(), 500) << "external channel in its unit";
    EXPECT_EQ(text(at(rows, 1, 0, GraphExportRow::external)), "") << "a sample without external value";
    EXPECT_DOUBLE_EQ(at(rows, 2, 0, GraphExportRow::external).number_value(), 500);
    EXPECT_DOUBLE_EQ(at(rows, 3, 0, GraphExportRow::snug).number_value(), 30);
    EXPECT_DOUBLE_EQ(at(rows, 9, 0, GraphExportRow::snug).number_value(), 90);
    // Two kinds of nothing are kept apart: a sample of a recorded curve without speed, power or
    // external value gives empty text, while an unmarked snug cell and a curve without data give
    // null.
    EXPECT_TRUE(at(rows, 4, 0, GraphExportRow::snug).is_null());
    EXPECT_TRUE(at(rows, 4, 1, GraphExportRow::torque).is_null()) << "curve 2 holds nothing";
}

TEST(GraphExportRows, ExportSetRowsRunToTheLongestCurve)
{
    const QString a = write_graph("a.kqg", "TT", 100), b = write_graph("b.kqg", "TT", 150);
    ExportSetUnits units;
    units.unit_selected = 2; // cNm
    units.ext_torque_factor = 10;
    const ExportSetRows set = graph_rows_from_export_set({a, b}, units);
    ASSERT_TRUE(set.ok());
    ASSERT_EQ(set.rows.size(), 150u) << "no row after the last sample line";
    EXPECT_EQ(set.unit_string, "cNm");
    EXPECT_DOUBLE_EQ(at(set.rows, 0, 0, GraphExportRow::torque).number_value(), 100);
    EXPECT_EQ(at(set.rows, 0, 0, GraphExportRow::speed).number_value(), 0) << "a sample without speed exports 0";
    EXPECT_EQ(at(set.rows, 5, 1, GraphExportRow::speed).number_value(), 7);
    EXPECT_DOUBLE_EQ(at(set.rows, 5, 1, GraphExportRow::external).number_value(), 20);
    EXPECT_DOUBLE_EQ(at(set.rows, 3, 1, GraphExportRow::snug).number_value(), 400);
    EXPECT_TRUE(at(set.rows, 2, 1, GraphExportRow::snug).is_null());
    EXPECT_TRUE(at(set.rows, 100, 0, GraphExportRow::torque).is_null()) << "curve 1 ends after 100 rows";
    // Index 149 is the last of the 150 rows, so the longer curve must still be there.
    EXPECT_FALSE(at(set.rows, 149, 1, GraphExportRow::torque).is_null());
}

TEST(GraphExportRows, TorqueAndForceCurvesAreNeverMixedNorScaledAlike)
{
    // The first letter of the type stands for the main channel and the second for the external
    // one. Both must agree between the files of a set, as the "TT" with "FT" and "TT" with "TF"
    // pairs show.
    const QString torque = write_graph("t.kqg", "TT", 10), force = write_graph("f.kqg", "FT", 10);
    ExportSetUnits units;
    units.unit_selected = 5; // In.lbs for torque, lbf for force
    EXPECT_EQ(graph_rows_from_export_set({torque, force}, units).failure, ExportSetRows::Failure::incompatible);
    const QString torque_with_external_force = write_graph("tf.kqg", "TF", 10);
    EXPECT_EQ(graph_rows_from_export_set({torque, torque_with_external_force}, units).failure,
              ExportSetRows::Failure::incompatible)
        << "the external channels differ";

    const ExportSetRows forces = graph_rows_from_export_set({force, force}, units);
    ASSERT_TRUE(forces.ok());
    EXPECT_EQ(forces.unit_type, 1);
    EXPECT_EQ(forces.unit_string, "lbf");
    EXPECT_DOUBLE_EQ(at(forces.rows, 0, 0, GraphExportRow::torque).number_value(), 0.22480902)
        << "1 N in lbf, not in In.lbs";
    // One file that cannot be read fails the whole set, even though the first file is good.
    EXPECT_EQ(graph_rows_from_export_set({torque, brisvane_test::test_home() + "/none.kqg"}, units).failure,
              ExportSetRows::Failure::unreadable);
}
