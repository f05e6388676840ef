/*
 * Checks how page files become a table of 512-byte pages, without any device or process. Most
 * tests build the text of a file in memory from generated records and parse it directly; the test
 * of files that cannot be opened goes through the disk. The kind of file, taken from its
 * extension, sets the size of the table and the pages that are accepted. A separate layout tells
 * which of those pages are sent, so a page can be read from a file and still not reach the device.
 */
#include "core/page_file.h"
#include "vqboot_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vqboot_test;

namespace {

// The record comes without a line end, so that a test can choose LF, CRLF, trailing text or none.
QByteArray record(int page, int seed = 1, bool lower = false) { return page_record(page, page_data(page, seed), lower); }

bool same(const std::array<uint8_t, 512> &a, const PageData &b) { return std::equal(a.begin(), a.end(), b.begin()); }

} // namespace

TEST(VqbootPageFile, KindFollowsTheExtensionInAnyCase)
{
    // Anything but the .vq2 extension counts as Vq1, even the bare name "vq2", which has no dot.
    EXPECT_EQ(page_file_kind_of("update.vq2"), PageFileKind::Vq2);
    EXPECT_EQ(page_file_kind_of("UPDATE.VQ2"), PageFileKind::Vq2);
    EXPECT_EQ(page_file_kind_of("/x/y/Update.Vq2"), PageFileKind::Vq2);
    EXPECT_EQ(page_file_kind_of("update.vq1"), PageFileKind::Vq1);
    EXPECT_EQ(page_file_kind_of("update.bin"), PageFileKind::Vq1);
    EXPECT_EQ(page_file_kind_of("vq2"), PageFileKind::Vq1);
}

TEST(VqbootPageFile, RecordsFillTheirPagesAndEverythingElseIsSkipped)
{
    QByteArray content;
    content += "comment without colon\r\n\r\n";
    content += record(0x40) + "\r\n";
    content += record(0x3FF, 2, true) + "trailing text after column 1029 is ignored\n";
    content += record(0x05) + "\n"; // below the sent range: kept, never sent
    content += "# another comment";
    const PageFileReadResult r = parse_page_file(content, PageFileKind::Vq1, "t.vq1");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The count is of pages that have a record, while the table has room for all 1024, so
    // `present` tells a missing page from a filled one.
    EXPECT_EQ(r.image.page_count, 3);
    EXPECT_EQ(r.image.pages.size(), 1024u);
    EXPECT_TRUE(r.image.present[0x40]);
    EXPECT_TRUE(r.image.present[0x3FF]);
    EXPECT_TRUE(r.image.present[0x05]);
    EXPECT_FALSE(r.image.present[0x41]);
    EXPECT_TRUE(same(r.image.pages[0x40], page_data(0x40)));
    EXPECT_TRUE(same(r.image.pages[0x3FF], page_data(0x3FF, 2))) << "lower-case digits read like upper-case ones";
}

TEST(VqbootPageFile, FaultyFilesAreRefusedWithAMessage)
{
    // A record is 1029 characters: a colon, four digits for the page and 1024 for its 512 bytes.
    // Index 100 therefore falls among the data and index 2 in the page number; cutting a record to
    // 1028 makes it one character short.
    QByteArray bad_data = record(0x41);
    bad_data[100] = 'G';
    QByteArray bad_page = record(0x41);
    bad_page[2] = 'x';
    struct Case {
        const char *what;
        QByteArray content;
        PageFileKind kind;
        const char *message_part;
    } cases[] = {
        {"only comments and blank lines", "comment\n\n; more\n", PageFileKind::Vq1, "holds no page records"},
        {"empty file", "", PageFileKind::Vq2, "holds no page records"},
        {"record too short", record(0x40) + "\n" + record(0x41).left(1028) + "\n", PageFileKind::Vq1, "line 2: the record is too short"},
        {"letter among the data", bad_data, PageFileKind::Vq1, "page data are not hexadecimal"},
        {"page number not hex", bad_page, PageFileKind::Vq1, "page number is not hexadecimal"},
        {"page 1024 in a .vq1 file", record(0x400), PageFileKind::Vq1, "page 1024 lies outside the pages 0 to 1023 of a .vq1 file"},
        {"page 2048 in a .vq2 file", record(0x800), PageFileKind::Vq2, "page 2048 lies outside the pages 0 to 2047 of a .vq2 file"},
    };
    // The error is matched in part, since the full text may also name the file; the trace tells
    // which case failed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PageFileReadResult r = parse_page_file(c.content, c.kind, "t.vq");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.message_part))) << r.error.toStdString();
    }
}

TEST(VqbootPageFile, LaterRecordOfAPageReplacesTheEarlierOne)
{
    const QByteArray content = record(0x40) + "\n" + record(0x41) + "\n" + record(0x40, 2) + "\n";
    const PageFileReadResult r = parse_page_file(content, PageFileKind::Vq1, "t.vq1");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Three records for two pages count as 2, because a replaced page is not counted again.
    EXPECT_EQ(r.image.page_count, 2);
    EXPECT_TRUE(same(r.image.pages[0x40], page_data(0x40, 2)));
    EXPECT_TRUE(same(r.image.pages[0x41], page_data(0x41)));
}

// The records stand in falling order, 2047 before 0, so this also shows that a file need not be
// sorted.
TEST(VqbootPageFile, V2TableTakesPagesUpTo2047)
{
    const PageFileReadResult r = parse_page_file(record(0x7FF) + "\n" + record(0) + "\n", PageFileKind::Vq2, "t.vq2");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.image.pages.size(), 2048u);
    EXPECT_TRUE(r.image.present[0x7FF]);
    EXPECT_TRUE(r.image.present[0]);
}

TEST(VqbootPageFile, FileThatCannotBeOpenedIsRefused)
{
    QTemporaryDir dir;
    const PageFileReadResult missing = read_page_file(dir.filePath("missing.vq1"), PageFileKind::Vq1);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.startsWith("Cannot open page file")) << missing.error.toStdString();
    EXPECT_FALSE(read_page_file("", PageFileKind::Vq1).ok);

    // A file that can be read is the counterpart: without it, a reader that refused everything
    // would pass.
    const QString good = write_page_file(dir.path(), "good.vq1", {64, 65});
    const PageFileReadResult r = read_page_file(good, PageFileKind::Vq1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.image.page_count, 2);
}

// Both ends are sent, which makes 1023 - 64 + 1 = 960 pages for Vq1 and 1984 for Vq2. Pages 1984
// to 2047 are accepted in a .vq2 file but not sent.
TEST(VqbootPageFile, LayoutsGiveTheSentRanges)
{
    EXPECT_EQ(page_file_layout(PageFileKind::Vq1).first_sent_page, 64);
    EXPECT_EQ(page_file_layout(PageFileKind::Vq1).last_sent_page, 1023);
    EXPECT_EQ(page_file_layout(PageFileKind::Vq2).first_sent_page, 0);
    EXPECT_EQ(page_file_layout(PageFileKind::Vq2).last_sent_page, 1983);
}
