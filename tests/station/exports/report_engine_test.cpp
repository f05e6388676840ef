// The report engine filling template workbooks, read back with python3-openpyxl.

#include "report_test_tools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace report_test;

namespace {

// Keeps what a test needs after the fill: the saved workbook as openpyxl's JSON, and the warnings
// taken from the report before that local object is destroyed.
struct Filled {
    QJsonObject book;
    QStringList warnings;
};

// Fills a template with the rows and two named values, then reads the saved file back, so the
// tests compare what reached the disk and not the engine's own state.
Filled fill(const QString &template_name, const std::vector<Row> &rows, const QString &output_name)
{
    // The table gets pointers into the caller's rows, so that vector has to stay alive and
    // unresized until run() has returned.
    report::RowObjectTable<Row> table(pointers(rows));
    report::Report r;
    r.add_table(QStringLiteral("ExportValues"), &table);
    r.set_value(QStringLiteral("SerialNumber"), report::Value::text(QStringLiteral("SN-0042")));
    r.set_value(QStringLiteral("SensorType"), report::Value::text(QStringLiteral("TX-100")));
    const QString out = scratch(output_name);
    // Lets run() replace a file of the same name left by an earlier run.
    r.set_allow_overwrite(true);
    // ASSERT_TRUE can't be used in a function that returns a value. After a failed run the code
    // therefore goes on to inspect(), which adds its own failure if the file can't be read.
    EXPECT_TRUE(r.run(template_path(template_name), out)) << r.error_text().toStdString();
    return {inspect(out), r.warnings()};
}

// QJsonValue::toString() gives an empty string for a number or an absent value, so "" alone does
// not prove that a cell holds empty text; such checks need "kind" as well.
QString text_of(const QJsonObject &c) { return c[QStringLiteral("value")].toString(); }

} // namespace

// The band is template row 4. Three copies take rows 4 to 6, so a row below it moves down by 3 - 1
// = 2: the total goes from row 5 to 7 and the signature line from 10 to 12.
TEST(ReportEngine, ThreeRowsFillTheBandAndMoveEverythingBelow)
{
    const auto rows = make_rows(3);
    const Filled f = fill(QStringLiteral("band_sum_chart.xlsx"), rows, QStringLiteral("three.xlsx"));
    const QJsonObject &b = f.book;
    const QString s = QStringLiteral("Results");

    for (int i = 0; i < 3; ++i) {
        const QString r = QString::number(4 + i);
        EXPECT_EQ(cell(b, s, "A" + r)["value"].toDouble(), i + 1);
        EXPECT_EQ(text_of(cell(b, s, "B" + r)), QStringLiteral("part %1").arg(i + 1));
        EXPECT_EQ(cell(b, s, "C" + r)["kind"].toString(), "number");
        // make_rows gives 10.25, 10.5 and 10.75 here, unrounded; the "0.00" format changes only
        // how the cell is shown.
        EXPECT_DOUBLE_EQ(cell(b, s, "C" + r)["value"].toDouble(), rows[size_t(i)].torque);
        // Every copy keeps the band cell's style.
        EXPECT_EQ(cell(b, s, "C" + r)["format"].toString(), "0.00");
        EXPECT_EQ(cell(b, s, "B" + r)["fill"].toString(), "FFFFFF99");
        // In the third copy, at row 6, the formula has to be =C6*2. If copies kept the template's
        // row, all three would compute from row 4.
        EXPECT_EQ(cell(b, s, "F" + r)["value"].toString(), "=C" + r + "*2") << "a formula in the band follows its copy";
        // A date in a general-format cell is written as a date.
        EXPECT_EQ(cell(b, s, "E" + r)["kind"].toString(), "date");
    }
    // The first row's time is 12:00 plus 60 seconds.
    EXPECT_EQ(cell(b, s, "E4")["value"].toString(), "2026-03-01T12:01:00");

    // Below the band: moved down by two rows, ranges over the band cover all copies.
    EXPECT_EQ(text_of(cell(b, s, "A7")), "Total");
    EXPECT_TRUE(cell(b, s, "A7")["bold"].toBool() == false);
    // The start of a range over the band stays at the first copy and its end goes to the last one,
    // which gives C4:C6.
    EXPECT_EQ(cell(b, s, "C7")["value"].toString(), "=SUM(C4:C6)");
    EXPECT_EQ(cell(b, s, "D7")["value"].toString(), "=ROWS(C4:C6)");
    // Two moves meet here: the formula's own cell goes from A8 to A10, and the cell it points at
    // from C5 to C7.
    EXPECT_EQ(cell(b, s, "A10")["value"].toString(), "=C7");
    EXPECT_EQ(text_of(cell(b, s, "A12")), "Signed");
    const QJsonObject sheet = b["sheets"].toObject()[s].toObject();
    // A merge below the band only moves, while the conditional format in the next check lies over
    // the band and grows.
    EXPECT_EQ(sheet["merged"].toArray(), QJsonArray{"A12:B12"});
    EXPECT_EQ(sheet["conditional"].toArray(), QJsonArray{"C4:C6"});
    // The print area starts above the band and ends below it, so only its last row changes, from
    // 10 to 12.
    EXPECT_EQ(sheet["print_area"].toString(), "$A$1:$F$12");

    // Header styles and column widths as in the template.
    EXPECT_TRUE(cell(b, s, "A3")["bold"].toBool());
    EXPECT_EQ(cell(b, s, "A3")["fill"].toString(), "FFC0C0C0");
    EXPECT_EQ(sheet["widths"].toObject(), (QJsonObject{{"A", 8}, {"B", 20}, {"C", 12}}));

    // The chart's series cover every row; its title cell stays.
    EXPECT_EQ(b["chart_ranges"].toArray(),
              (QJsonArray{"'Results'!C3", "'Results'!$A$4:$A$6", "'Results'!$C$4:$C$6"}));

    // Named values, alone and inside text; a tag that names nothing is empty text, reported once.
    EXPECT_EQ(text_of(cell(b, s, "B1")), "SN-0042");
    EXPECT_EQ(text_of(cell(b, s, "D1")), "Sensor TX-100");
    // The kind tells an empty text cell from a blank one; the text check alone would pass for
    // both.
    EXPECT_EQ(cell(b, s, "A9")["kind"].toString(), "text");
    EXPECT_EQ(text_of(cell(b, s, "A9")), "");
    // ASSERT, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(f.warnings.size(), 1);
    EXPECT_TRUE(f.warnings[0].contains("<#NoSuchValue>"));

    // Another sheet's references into the band move as well.
    EXPECT_EQ(cell(b, "Summary", "A1")["value"].toString(), "=Results!C7");
    // Summary has no band, so its cells keep their addresses and only the references to Results
    // inside them change.
    EXPECT_EQ(cell(b, "Summary", "A2")["value"].toString(), "=SUM(Results!C4:C6)");
    EXPECT_EQ(text_of(cell(b, "Summary", "A3")), "SN-0042");
    // The template's calculation chain is gone with its relationship and content type.
    EXPECT_FALSE(b["parts"].toArray().contains("xl/calcChain.xml"));
    // The calculation chain lists formula cells by address, which no longer fits once rows have
    // moved. An entry left here or in the relationships would name a part that is not in the
    // package.
    EXPECT_FALSE(b["content_types"].toString().contains("calcChain"));
    EXPECT_FALSE(b["workbook_rels"].toString().contains("calcChain"));
}

// With 1000 copies the band takes rows 4 to 1003 and rows below move by 999: 5 becomes 1004 and 8
// becomes 1007. The row numbers also gain digits, so references change length as well as value.
TEST(ReportEngine, ThousandRowsGrowEveryRangeOverTheBand)
{
    const auto rows = make_rows(1000);
    const Filled f = fill(QStringLiteral("band_sum_chart.xlsx"), rows, QStringLiteral("thousand.xlsx"));
    const QString s = QStringLiteral("Results");
    EXPECT_EQ(cell(f.book, s, "A1003")["value"].toDouble(), 1000);
    EXPECT_EQ(cell(f.book, s, "F1003")["value"].toString(), "=C1003*2");
    EXPECT_EQ(cell(f.book, s, "C1004")["value"].toString(), "=SUM(C4:C1003)");
    EXPECT_EQ(cell(f.book, s, "A1007")["value"].toString(), "=C1004");
    EXPECT_EQ(f.book["chart_ranges"].toArray(),
              (QJsonArray{"'Results'!C3", "'Results'!$A$4:$A$1003", "'Results'!$C$4:$C$1003"}));
    EXPECT_EQ(cell(f.book, "Summary", "A2")["value"].toString(), "=SUM(Results!C4:C1003)");
}

// Both notes look empty on the sheet but differ in the file: D4 has a style and no value, D5 holds
// a string of length zero.
TEST(ReportEngine, NullLeavesTheCellBlankAndEmptyTextWritesAnEmptyString)
{
    auto rows = make_rows(2);
    rows[0].note = std::nullopt;
    // The optional holds a value here, a null QString, so Row::value() returns text and not the
    // null value that nullopt gives.
    rows[1].note = QString();
    const Filled f = fill(QStringLiteral("band_sum_chart.xlsx"), rows, QStringLiteral("null_empty.xlsx"));
    const QJsonObject null_cell = cell(f.book, "Results", "D4");
    const QJsonObject empty_cell = cell(f.book, "Results", "D5");
    EXPECT_EQ(null_cell["kind"].toString(), "null");
    EXPECT_EQ(null_cell["fill"].toString(), "FFFFFF99") << "a blank cell keeps its style";
    EXPECT_EQ(empty_cell["kind"].toString(), "text");
    EXPECT_EQ(empty_cell["value"].toString(), "");
}

// Zero copies take the band's one row away, so rows below move up by one: the total from 5 to 4,
// the signature line and its merge from 10 to 9.
TEST(ReportEngine, EmptyTableRemovesTheBandAndMovesRowsUp)
{
    const Filled f = fill(QStringLiteral("band_sum_chart.xlsx"), {}, QStringLiteral("empty.xlsx"));
    EXPECT_EQ(text_of(cell(f.book, "Results", "A4")), "Total");
    // The range lay wholly inside the removed row, so no cell is left to point at. A range
    // reaching beyond the band would shrink instead.
    EXPECT_EQ(cell(f.book, "Results", "C4")["value"].toString(), "=SUM(#REF!)") << "the summed rows are gone";
    EXPECT_EQ(text_of(cell(f.book, "Results", "A9")), "Signed");
    EXPECT_EQ(f.book["sheets"].toObject()["Results"].toObject()["merged"].toArray(), QJsonArray{"A9:B9"});
}

// The output name's extension decides whether macros stay: the same template is written once as
// .xlsx and once as .xlsm.
TEST(ReportEngine, MacroTemplateGivesMacroFreeXlsxAndMacroXlsm)
{
    const auto rows = make_rows(2);
    // The upper-case extension has to count as .xlsx too.
    const Filled plain = fill(QStringLiteral("macro.xlsm"), rows, QStringLiteral("from_macro.XLSX"));
    EXPECT_FALSE(plain.book["parts"].toArray().contains("xl/vbaProject.bin"));
    EXPECT_FALSE(plain.book["content_types"].toString().contains("vbaProject"));
    EXPECT_FALSE(plain.book["content_types"].toString().contains("macroEnabled"));
    // Leaving out the macro part is not enough: the main part's content type has to change as
    // well, because Excel refuses an .xlsx that declares a macro-enabled workbook.
    EXPECT_TRUE(plain.book["content_types"].toString().contains("spreadsheetml.sheet.main+xml"));
    EXPECT_FALSE(plain.book["workbook_rels"].toString().contains("vbaProject"));
    // This band starts at row 2, so two copies take rows 2 and 3 and the sum moves from row 3 to
    // 4.
    EXPECT_EQ(cell(plain.book, "Data", "A4")["value"].toString(), "=SUM(A2:A3)");

    const Filled macro = fill(QStringLiteral("macro.xlsm"), rows, QStringLiteral("from_macro.xlsm"));
    EXPECT_TRUE(macro.book["parts"].toArray().contains("xl/vbaProject.bin"));
    EXPECT_TRUE(macro.book["content_types"].toString().contains("macroEnabled.main+xml"));
    EXPECT_EQ(text_of(cell(macro.book, "Data", "B3")), "part 2");
}

// XML 1.0 has no way to write the control character 7, so it becomes the escape _x0007_. Text that
// already looks like an escape gets its first underscore written as _x005F_, or a reader would
// turn _x0041_ into "A".
TEST(ReportEngine, TextThatXmlCannotHoldIsWrittenSafely)
{
    auto rows = make_rows(1);
    // The string joins a control character, XML markup, quotes, a lookalike escape and a trailing
    // space. The space after \x07 also ends the hex escape, which would otherwise take in hex
    // digits that follow.
    rows[0].name = QStringLiteral("bell\x07 <&> \"q\" _x0041_ end ");
    const Filled f = fill(QStringLiteral("band_sum_chart.xlsx"), rows, QStringLiteral("unsafe.xlsx"));
    // openpyxl does not decode the format's "_xHHHH_" escapes; spreadsheet
    // programs do (see the LibreOffice test), so the raw text is shown here.
    EXPECT_EQ(text_of(cell(f.book, "Results", "B4")), QStringLiteral("bell_x0007_ <&> \"q\" _x005F_x0041_ end "));
}

namespace {

// A second row type, so that one report can hold two tables with different fields. Like Row, it
// offers field_names() and value(), and a name's position in the list is the number value() takes.
struct Code {
    int code;
    QString text;
    static const QStringList &field_names()
    {
        // Static, so the returned reference stays valid after the call.
        static const QStringList names{"Code", "Text"};
        return names;
    }
    report::Value value(int field) const { return field == 0 ? report::Value::number(code) : report::Value::text(text); }
};

} // namespace

// The first band, rows 2 and 3, is written three times and adds 4 rows; the second, row 6, is
// written twice and adds 1. So row 5 between them moves to 9, and row 8 below both moves to 8 + 4
// + 1 = 13.
TEST(ReportEngine, NamedBandAndSecondTableMoveTablesNotesPicturesAndCharts)
{
    const auto rows = make_rows(3);
    const std::vector<Code> codes{{7, "seven"}, {8, "eight"}};
    report::RowObjectTable<Row> values(pointers(rows));
    report::RowObjectTable<Code> code_table({&codes[0], &codes[1]});
    report::Report r;
    r.add_table("ExportValues", &values);
    r.add_table("Codes", &code_table);
    r.set_value("SerialNumber", report::Value::text("SN-0042"));
    const QString out = scratch("named_band.xlsx");
    ASSERT_TRUE(r.run(template_path("named_band.xlsx"), out)) << r.error_text().toStdString();
    const QJsonObject b = inspect(out);
    const QJsonObject sheet = b["sheets"].toObject()["Data"].toObject();

    // The two-row band (rows 2-3) three times: rows 2 to 7.
    for (int k = 0; k < 3; ++k) {
        // Copies are two rows apart: k = 0, 1, 2 gives the pairs 2/3, 4/5 and 6/7.
        const QString top = QString::number(2 + 2 * k);
        const QString second = QString::number(3 + 2 * k);
        EXPECT_EQ(cell(b, "Data", "A" + top)["value"].toDouble(), k + 1);
        EXPECT_EQ(text_of(cell(b, "Data", "A" + second)), "---");
        // A reference from the band's second row to its first stays within the same copy: =B2,
        // =B4, =B6.
        EXPECT_EQ(cell(b, "Data", "B" + second)["value"].toString(), "=B" + top);
    }
    // A merge inside the band is repeated for each copy, not stretched into one block.
    EXPECT_EQ(sheet["merged"].toArray(), (QJsonArray{"C3:D3", "C5:D5", "C7:D7"}));
    // The defined name that marks the band grows to cover the three copies, 3 * 2 = 6 rows from
    // row 2.
    EXPECT_EQ(b["names"].toObject()["__ExportValues__"].toString(), "Data!$A$2:$D$7");

    // The second band (row 6 -> rows 10 and 11) inside the table, which grows with it.
    EXPECT_EQ(text_of(cell(b, "Data", "A9")), "Code");
    EXPECT_EQ(cell(b, "Data", "A10")["value"].toDouble(), 7);
    EXPECT_EQ(text_of(cell(b, "Data", "B11")), "eight");
    // The header row moves from 5 to 9 with the first band, and the table's end follows the last
    // copy of the second band to row 11.
    EXPECT_EQ(sheet["tables"].toObject(), (QJsonObject{{"Items", "A9:B11"}}));

    // The note moves with its cell, in the comments and in their drawing.
    EXPECT_EQ(text_of(cell(b, "Data", "A13")), "Note here");
    EXPECT_EQ(sheet["comments"].toObject(), (QJsonObject{{"A13", "checked"}}));
    // These rows count from zero, so 12 is sheet row 13, the row of the note's cell.
    EXPECT_EQ(b["note_rows"].toArray(), QJsonArray{12});

    // Chart from row 1 to row 9 (both bands inside) grows; the picture at row 10 moves.
    EXPECT_EQ(b["anchors"].toArray(), (QJsonArray{QJsonArray{0, 13}, QJsonArray{14}}));
    // The series points at the first row of a two-row band. The last copy starts at row 6, so the
    // range ends there and not at row 7.
    EXPECT_EQ(b["chart_ranges"].toArray(), QJsonArray{"'Data'!$A$2:$A$6"});
    EXPECT_EQ(sheet["header"].toString(), "Serial SN-0042");
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join("\n").toStdString();
}

// One row of ExportValues leaves the first band at its template size, so the only shift comes from
// the Codes band, which is written zero times.
TEST(ReportEngine, EmptySecondTableKeepsItsExcelTableValid)
{
    const auto rows = make_rows(1);
    report::RowObjectTable<Row> values(pointers(rows));
    report::RowObjectTable<Code> no_codes({});
    report::Report r;
    r.add_table("ExportValues", &values);
    r.add_table("Codes", &no_codes);
    const QString out = scratch("no_codes.xlsx");
    ASSERT_TRUE(r.run(template_path("named_band.xlsx"), out)) << r.error_text().toStdString();
    const QJsonObject b = inspect(out);
    // Header row 5 stays; the band row is gone and the note row (8) moves up to 7.
    EXPECT_EQ(text_of(cell(b, "Data", "A5")), "Code");
    EXPECT_EQ(text_of(cell(b, "Data", "A7")), "Note here");
    // An Excel table needs at least one row under its header. The range therefore stays A5:B6,
    // though row 6 no longer comes from the band, and does not shrink to the header alone.
    EXPECT_EQ(b["sheets"].toObject()["Data"].toObject()["tables"].toObject(), (QJsonObject{{"Items", "A5:B6"}}));
}
