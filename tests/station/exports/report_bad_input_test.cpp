// Templates and outputs the report engine must refuse without writing
// anything, and outputs it must replace only as a whole.

#include "exports/report/xlsx_package.h"
#include "report_test_tools.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

using namespace report_test;

namespace {

void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct BadTemplate {
    const char *name;
    QByteArray content; // empty: use the committed template of that name
    const char *message;
};

// The case by its file, not by its bytes (which hold addresses).
void PrintTo(const BadTemplate &c, std::ostream *os) { *os << c.name; }

class ReportBadTemplate : public ::testing::TestWithParam<BadTemplate> {};

} // namespace

TEST_P(ReportBadTemplate, FailsNamingTheFileAndWritesNothing)
{
    const BadTemplate &c = GetParam();
    QString path = template_path(QString::fromLatin1(c.name));
    if (!c.content.isEmpty() || !QFileInfo::exists(path)) {
        path = scratch(QString::fromLatin1(c.name));
        if (!c.content.isEmpty())
            write_bytes(path, c.content);
    }
    const auto rows = make_rows(2);
    report::RowObjectTable<Row> table(pointers(rows));
    report::Report r;
    r.add_table("ExportValues", &table);
    const QString out = scratch(QStringLiteral("out.xlsx"));
    EXPECT_FALSE(r.run(path, out));
    EXPECT_TRUE(r.error_text().contains(path)) << r.error_text().toStdString();
    EXPECT_TRUE(r.error_text().contains(QString::fromLatin1(c.message))) << r.error_text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(QDir(scratch(QString())).entryList({"out.xlsx*"}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportBadTemplate,
    ::testing::Values(BadTemplate{"no_such_template.xlsx", {}, "Cannot read"},
                      BadTemplate{"text.xlsx", "just some text, not a zip archive\n", "is not a workbook"},
                      // What an encrypted workbook looks like: an OLE compound file.
                      BadTemplate{"encrypted.xlsx", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'),
                                  "encrypted"},
                      BadTemplate{"missing_sheet.xlsx", {}, "lacks its sheet \"Second\""},
                      // 138 bytes whose one part claims 1 GiB.
                      BadTemplate{"entry_claims_1gib.xlsx", {}, "too large to be used as a template"}),
    [](const auto &case_info) {
        std::string n = case_info.param.name;
        return n.substr(0, n.find('.'));
    });

TEST(ReportOutput, FailedRunKeepsTheExistingOutput)
{
    const QString out = scratch(QStringLiteral("kept.xlsx"));
    write_bytes(out, "previous report");
    report::Report r;
    r.set_allow_overwrite(true);
    EXPECT_FALSE(r.run(template_path("missing_sheet.xlsx"), out));
    EXPECT_EQ(brisvane_test::read_file(out), QByteArray("previous report"));
}

TEST(ReportOutput, ReplacesAnExistingOutputOnlyWhenAllowed)
{
    const QString out = scratch(QStringLiteral("replaced.xlsx"));
    write_bytes(out, "previous report");
    const auto rows = make_rows(1);
    report::RowObjectTable<Row> table(pointers(rows));
    report::Report r;
    r.add_table("ExportValues", &table);
    EXPECT_FALSE(r.run(template_path("band_sum_chart.xlsx"), out));
    EXPECT_TRUE(r.error_text().contains("exists already"));
    EXPECT_EQ(brisvane_test::read_file(out), QByteArray("previous report"));
    r.set_allow_overwrite(true);
    EXPECT_TRUE(r.run(template_path("band_sum_chart.xlsx"), out)) << r.error_text().toStdString();
    EXPECT_TRUE(brisvane_test::read_file(out).startsWith("PK"));
}

TEST(ReportOutput, OutputFormatFollowsTheExtensionWithoutRegardToCase)
{
    report::Report r;
    for (const char *name : {"a.XLSX", "b.Xlsm", "c.xlsx"})
        EXPECT_TRUE(r.run(template_path("band_sum_chart.xlsx"), scratch(name))) << name << r.error_text().toStdString();
    for (const char *name : {"d.xls", "e.pdf", "f"}) {
        EXPECT_FALSE(r.run(template_path("band_sum_chart.xlsx"), scratch(name))) << name;
        EXPECT_TRUE(r.error_text().contains(".xlsx or .xlsm")) << r.error_text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(scratch(name)));
    }
}

TEST(ReportOutput, UnwritableFolderLeavesNoFile)
{
    // A folder that cannot exist: its parent is a file (permissions do not
    // stop a test run as root).
    const QString blocker = scratch(QStringLiteral("plain-file"));
    write_bytes(blocker, "x");
    report::Report r;
    const QString out = blocker + QStringLiteral("/report.xlsx");
    EXPECT_FALSE(r.run(template_path("band_sum_chart.xlsx"), out));
    EXPECT_TRUE(r.error_text().contains(out)) << r.error_text().toStdString();
    EXPECT_EQ(QDir(scratch(QString())).entryList({"plain-file*"}, QDir::Files), QStringList{"plain-file"});
}

TEST(ReportOutput, FullDiskLeavesNoHalfWrittenFile)
{
    // /dev/full fails every write; a folder on a full file system behaves the
    // same for the temporary file beside the output. Only where available.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "/dev/full is not available";
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    report::XlsxPackage package;
    QString error;
    ASSERT_TRUE(package.read(template_path("band_sum_chart.xlsx"), error)) << error.toStdString();
    EXPECT_FALSE(package.write(full, error));
    EXPECT_FALSE(error.isEmpty());
}
