// The PDF writer: the active sheet of a written workbook, all its pages,
// through LibreOffice headless; and its failures when LibreOffice is missing,
// fails or hangs.

#include "exports/report/pdf_writer.h"
#include "exports/report/workbook.h"
#include "report_test_tools.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report_test;

namespace {

// Writes the workbook the PDF tests start from and returns its path. Thirty rows, with the header
// and the closing line, fill the first page and leave the signature for the second.
QString fill_two_pages()
{
    const auto rows = make_rows(30);
    report::RowObjectTable<Row> table(pointers(rows));
    report::Report r;
    r.add_table(QStringLiteral("ExportValues"), &table);
    r.set_value(QStringLiteral("SerialNumber"), report::Value::text(QStringLiteral("SN-7")));
    r.set_allow_overwrite(true);
    const QString out = scratch(QStringLiteral("two_pages.xlsx"));
    EXPECT_TRUE(r.run(template_path(QStringLiteral("two_pages.xlsx")), out)) << r.error_text().toStdString();
    return out;
}

// Asks pdfinfo for the page count. It returns -1 when pdfinfo can't be started, takes over 30
// seconds, fails or prints no count, so none of these can pass for a real number of pages.
int pdf_pages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Writes a shell script that stands in for soffice, to make it fail or hang on demand. Each call
// rewrites the same file, so a writer has to finish with its script before the next one is made.
QString fake_office(const QString &body)
{
    const QString path = scratch(QStringLiteral("fake-soffice"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    f.close();
    // The script can't be started without the execute permission.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

TEST(ReportPdf, ActiveSheetOfTwoPagesGivesTwoPages)
{
    // Asks the writer's own search, so the test runs just where the writer would find LibreOffice.
    if (report::PdfWriter::find_office_program().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString xlsx = fill_two_pages();
    report::Workbook book;
    ASSERT_TRUE(book.open(xlsx)) << book.error_text().toStdString();
    EXPECT_EQ(book.sheet_names(), (QStringList{"Data", "Other"}));
    // Sheets count from 1, so this is "Data", the sheet with the rows.
    ASSERT_TRUE(book.set_active_sheet(1));
    report::PdfWriter writer;
    const QString pdf = scratch(QStringLiteral("two_pages.pdf"));
    ASSERT_TRUE(writer.export_active_sheet(book, pdf)) << writer.error_text().toStdString();
    // Page 1: the header, 30 rows and "End of data"; page 2 the signature.
    // The other sheet is not printed (the whole workbook prints on seven pages).
    EXPECT_EQ(pdf_pages(pdf), 2);
    // An empty name makes scratch() return the output directory itself. The pattern finds names
    // with something after ".pdf", and leaves out the finished two_pages.pdf.
    EXPECT_EQ(QDir(scratch(QString())).entryList({"*.pdf.*"}, QDir::Files), QStringList()) << "no temporary file left";
}

TEST(ReportPdf, MissingLibreOfficeFailsClearlyAndTheSpreadsheetStays)
{
    const QString xlsx = fill_two_pages();
    report::Workbook book;
    ASSERT_TRUE(book.open(xlsx));
    report::PdfWriter writer;
    // A path that does not exist gives the same result whether or not the machine has LibreOffice.
    writer.set_program(QStringLiteral("/nonexistent/soffice"));
    const QString pdf = scratch(QStringLiteral("none.pdf"));
    EXPECT_FALSE(writer.export_active_sheet(book, pdf));
    EXPECT_TRUE(writer.error_text().contains(QStringLiteral("LibreOffice (soffice) was not found")))
        << writer.error_text().toStdString();
    // The message also has to name the spreadsheet, which is still there for the user to open.
    EXPECT_TRUE(writer.error_text().contains(xlsx));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(QFileInfo::exists(xlsx));
}

TEST(ReportPdf, FailingOrHangingConverterGivesAnErrorAndNoFile)
{
    const QString xlsx = fill_two_pages();
    report::Workbook book;
    ASSERT_TRUE(book.open(xlsx));
    const QString pdf = scratch(QStringLiteral("failed.pdf"));

    report::PdfWriter failing;
    // The script writes to standard error and exits with 1; both the text and the code have to
    // reach the error message.
    failing.set_program(fake_office(QStringLiteral("echo 'General Error' >&2; exit 1")));
    EXPECT_FALSE(failing.export_active_sheet(book, pdf));
    EXPECT_TRUE(failing.error_text().contains(QStringLiteral("exit code 1"))) << failing.error_text().toStdString();
    EXPECT_TRUE(failing.error_text().contains(QStringLiteral("General Error")));

    report::PdfWriter hanging;
    // The sleep runs as a child of the shell. Killing just the shell would leave the child alive
    // with the output pipes open, so the export must not wait for those to close.
    hanging.set_program(fake_office(QStringLiteral("sleep 30 & wait")));
    hanging.set_time_limit(std::chrono::milliseconds(500));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(hanging.export_active_sheet(book, pdf));
    // The bound lies between the 0.5 second limit and the 30 second sleep: an export that waited
    // for the script would fail, and a slow machine still has time.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(hanging.error_text().contains(QStringLiteral("did not finish"))) << hanging.error_text().toStdString();
    // Both attempts were given this path, so this one check covers the failing and the hanging
    // converter.
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// The workbook has two sheets, so 0 and 3 are the nearest numbers outside the valid range on
// either side.
TEST(ReportPdf, WorkbookRejectsSheetNumbersItDoesNotHave)
{
    report::Workbook book;
    ASSERT_TRUE(book.open(fill_two_pages()));
    EXPECT_EQ(book.active_sheet(), 1);
    EXPECT_FALSE(book.set_active_sheet(0));
    EXPECT_FALSE(book.set_active_sheet(3));
    EXPECT_TRUE(book.set_active_sheet(2));
    EXPECT_EQ(book.active_sheet(), 2);
}
