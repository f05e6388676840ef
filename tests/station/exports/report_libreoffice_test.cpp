// Workbooks written by the report engine, opened by LibreOffice headless: one
// LibreOffice run converts them all to CSV (the active sheet), which shows the
// values LibreOffice computed when it opened them.

#include "report_test_tools.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report_test;

namespace {

// Returns the result as well as recording a failure, so the caller can stop before LibreOffice is
// started on a file that was not written.
bool fill(const QString &template_name, const std::vector<Row> &rows, const QString &out)
{
    report::RowObjectTable<Row> table(pointers(rows));
    report::Report r;
    r.add_table(QStringLiteral("ExportValues"), &table);
    r.set_value(QStringLiteral("SerialNumber"), report::Value::text(QStringLiteral("SN-0042")));
    r.set_value(QStringLiteral("SensorType"), report::Value::text(QStringLiteral("TX-100")));
    const bool ok = r.run(template_path(template_name), out);
    EXPECT_TRUE(ok) << r.error_text().toStdString();
    return ok;
}

// Row and column count from 1, as on the sheet. A position outside the data gives "<missing>", so
// a short file fails a comparison and does not index out of range. Because read_csv skips empty
// lines, row numbers match the sheet only while blank rows arrive as lines of commas.
std::string at(const QList<QStringList> &csv, int row, int column)
{
    if (row < 1 || row > csv.size() || column < 1 || column > csv[row - 1].size())
        return "<missing>";
    return csv[row - 1][column - 1].toStdString();
}

} // namespace

TEST(ReportLibreOffice, OpensFilledWorkbooksWithRightValuesAndSums)
{
    // Skips the test here, because office_convert would report an absent LibreOffice as a failure.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";

    const auto three = make_rows(3);
    const auto thousand = make_rows(1000);
    auto unsafe = make_rows(1);
    unsafe[0].name = QStringLiteral("bell\x07 <&> \"q\" _x0041_ end");
    // LibreOffice names each output after the input's base name, so the names have to differ even
    // where the extensions do: the two macro files would otherwise overwrite one another's CSV.
    const QStringList files{scratch("three.xlsx"), scratch("thousand.xlsx"), scratch("macro_as_plain.xlsx"),
                            scratch("macro_kept.xlsm"), scratch("unsafe.xlsx")};
    ASSERT_TRUE(fill("band_sum_chart.xlsx", three, files[0]));
    ASSERT_TRUE(fill("band_sum_chart.xlsx", thousand, files[1]));
    ASSERT_TRUE(fill("macro.xlsm", three, files[2]));
    ASSERT_TRUE(fill("macro.xlsm", three, files[3]));
    ASSERT_TRUE(fill("band_sum_chart.xlsx", unsafe, files[4]));

    const QString out_dir = scratch("csv");
    // The checks below read the converted files, so there is no point in going on without them.
    ASSERT_TRUE(office_convert(files, QStringLiteral("csv"), out_dir));

    const auto csv3 = read_csv(out_dir + "/three.csv");
    EXPECT_EQ(at(csv3, 1, 2), "SN-0042");
    EXPECT_EQ(at(csv3, 1, 4), "Sensor TX-100");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at(csv3, 4 + i, 1), std::to_string(i + 1));
        EXPECT_EQ(at(csv3, 4 + i, 2), QStringLiteral("part %1").arg(i + 1).toStdString());
        EXPECT_EQ(at(csv3, 4 + i, 3), QString::number(three[size_t(i)].torque).toStdString());
        // Column F is a formula in the band, so this shows that each copy was computed from its
        // own row.
        EXPECT_EQ(at(csv3, 4 + i, 6), QString::number(three[size_t(i)].torque * 2).toStdString());
    }
    EXPECT_EQ(at(csv3, 7, 1), "Total");
    // 10.25 + 10.5 + 10.75 = 31.5.
    EXPECT_EQ(at(csv3, 7, 3), "31.5") << "SUM over the three rows";
    EXPECT_EQ(at(csv3, 7, 4), "3");
    // This cell only refers to the total, so it is right only if the reference moved along with
    // the total.
    EXPECT_EQ(at(csv3, 10, 1), "31.5");
    EXPECT_EQ(at(csv3, 12, 1), "Signed");

    const auto csv1000 = read_csv(out_dir + "/thousand.csv");
    EXPECT_EQ(at(csv1000, 1003, 1), "1000");
    // 1000 * 10 + 0.25 * (1 + 2 + ... + 1000) = 10000 + 0.25 * 500500 = 135125. A range that
    // stopped short of the last row would give less.
    EXPECT_EQ(at(csv1000, 1004, 3), "135125") << "SUM covers every row";
    EXPECT_EQ(at(csv1000, 1004, 4), "1000");
    EXPECT_EQ(at(csv1000, 1007, 1), "135125");

    for (const QString name : {"macro_as_plain.csv", "macro_kept.csv"}) {
        const auto csv = read_csv(out_dir + "/" + name);
        EXPECT_EQ(at(csv, 2, 2), "part 1") << name.toStdString();
        // Three copies from row 2 push the sum to row 5, and it adds the counts: 1 + 2 + 3 = 6.
        EXPECT_EQ(at(csv, 5, 1), "6") << name.toStdString();
    }

    const auto csv_unsafe = read_csv(out_dir + "/unsafe.csv");
    // LibreOffice decodes the escapes, so the control character and the literal _x0041_ come back
    // as they were put in.
    EXPECT_EQ(at(csv_unsafe, 4, 2), "bell\x07 <&> \"q\" _x0041_ end");

    // A second run into LibreOffice's own flat format shows the chart's
    // ranges and the column widths as LibreOffice read them.
    const QString original = scratch("original.xlsx");
    // The unfilled template goes through the same conversion, to give the widths the filled files
    // are compared with. QFile::copy does not overwrite, so the target must not exist yet.
    ASSERT_TRUE(QFile::copy(template_path("band_sum_chart.xlsx"), original));
    const QString fods_dir = scratch("fods");
    ASSERT_TRUE(office_convert({original, files[0], files[1]}, QStringLiteral("fods"), fods_dir));
    const QString fods3 = QString::fromUtf8(brisvane_test::read_file(fods_dir + "/three.fods"));
    const QString fods1000 = QString::fromUtf8(brisvane_test::read_file(fods_dir + "/thousand.fods"));
    EXPECT_TRUE(fods3.contains("chart:values-cell-range-address=\"Results.C4:Results.C6\""));
    EXPECT_TRUE(fods3.contains("<chart:categories table:cell-range-address=\"Results.A4:Results.A6\"/>"));
    EXPECT_TRUE(fods1000.contains("chart:values-cell-range-address=\"Results.C4:Results.C1003\""));
    EXPECT_TRUE(fods1000.contains("<chart:categories table:cell-range-address=\"Results.A4:Results.A1003\"/>"));
    // Collects the column widths in document order as LibreOffice wrote them, unit included, so
    // that comparing two lists also compares their number and order.
    const auto widths = [](const QString &fods) {
        QStringList w;
        auto it = QRegularExpression(QStringLiteral("style:column-width=\"([^\"]*)\"")).globalMatch(fods);
        while (it.hasNext())
            w << it.next().captured(1);
        return w;
    };
    const QString fods_original = QString::fromUtf8(brisvane_test::read_file(fods_dir + "/original.fods"));
    // Without this, a pattern that matched nothing would let both comparisons below pass on empty
    // lists.
    EXPECT_FALSE(widths(fods_original).isEmpty());
    EXPECT_EQ(widths(fods3), widths(fods_original));
    EXPECT_EQ(widths(fods1000), widths(fods_original));
}
