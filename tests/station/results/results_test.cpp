/*
 * Checks how a result frame is parsed, kept and filed, without a station or a sensor.
 * parse_result_dataset turns a frame and a time stamp into a grid row; ResultTextFile writes such
 * a row to a daily text file, while LongTermResultFile stores the raw frame, which can be parsed
 * again after a restart. The stamp ties these together: its hex text stands in the row's DATECOL
 * cell and in the long-term line, and deleting or invalidating a stored result finds the line by
 * it. Stamps used as keys therefore have to be distinct, which is why many tests draw them from
 * unique_stamp. The later tests compare the table with a plain copy of its rows across block
 * boundaries.
 */
#include "core/texts/message_texts.h"
#include "core/results/datetime_stamp.h"
#include "core/results/long_term_file.h"
#include "core/results/result_recorder.h"
#include "core/results/result_text_file.h"
#include "result_frames.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds a frame with the fields up to the serial number. Longer lengths leave the further fields
// unset, and callers cut the frame short to test broken ones.
QByteArray basic_frame(int length, const char *peak = "12.5", const char *code = "0000")
{
    // Each entry is a start, a width and a text, and each field begins where the one before ends:
    // 3 + 10 = 13, up to 48 + 12 = 60. The serial is padded with blanks to its twelve characters;
    // parsing trims it to SN000123.
    return result_frame(length, {{3, 10, peak}, {13, 10, "0.25"}, {23, 10, "6.125"}, {33, 11, "123.456"},
                                 {44, 4, code}, {48, 12, "SN000123    "}});
}

// Gives each test a fresh recorder with recording on, together with the scale, context and part
// data that a frame does not carry itself.
class ResultsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        scale.set_range(20, 128);
        // With this unit and digit setting a peak of 12.5 reads 12.500 and the unit column reads
        // Nm.
        scale.set_unit(unit_type_torque, 3);
        // The context holds a pointer to the fixture's scale, so it must not be used after the
        // fixture is gone.
        ctx.scale = &scale;
        ctx.angle_unit_string = QString::fromUtf8("°");
        ctx.angle_parameter_value = 360;
        // Without this, parsing still gives a row text but adds nothing to the table.
        recorder.set_recording(true);
    }
    TorqueScale scale;
    ResultContext ctx;
    ResultRecorder recorder;
    PartData part{"P-1", "Bolt", "B7", "night"};
    // Noon on 1 January 2024, which is 45292.5 as a stamp; adding 1 moves it on by a day.
    const double t0 = to_date_time_value(QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0)));
};

} // namespace

TEST(ResultsStamps, StampTextIsTheDoublesBits)
{
    // 45292.5 is hex B0EC.8, or 1.38 and a bit times 2 to the 15th: sign and exponent give 40E,
    // the fraction gives 61D9 and zeros.
    EXPECT_EQ(get_hex_datetime(45292.5), "40E61D9000000000");
    // Stamps count days from 30 December 1899, with the time of day as the fraction, so noon ends
    // in .5.
    EXPECT_EQ(to_date_time_value(QDateTime(QDate(2024, 1, 1), QTime(12, 0))), 45292.5);
    EXPECT_EQ(get_double_datetime_from_hex("  40E61D9000000000 "), 45292.5);
    // The G near the end is no hex digit, so the whole text is refused rather than read up to that
    // point.
    EXPECT_FALSE(get_double_datetime_from_hex("40E61D90000000G0"));
    EXPECT_EQ(from_date_time_value(45292.5), QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
}

TEST(ResultsStamps, ResultsInTheSameMillisecondGetDistinctStamps)
{
    // The clock is handed the same time twice and must move the second stamp on. The hex texts
    // have to differ too, because they are what tells stored results apart.
    ResultStampClock clock;
    const double a = clock.next(45292.5);
    const double b = clock.next(45292.5);
    EXPECT_LT(a, b);
    EXPECT_NE(get_hex_datetime(a), get_hex_datetime(b));
}

TEST_F(ResultsFixture, FramesOfEachLengthGiveTheirGridTexts)
{
    // Names only the columns that a frame length is meant to settle; the others are not compared.
    struct Case {
        QByteArray frame;
        std::vector<std::pair<int, QString>> cells;
    };
    const Case cases[] = {
        {basic_frame(60),
         {{3, "12.500"}, {4, "0.250"}, {5, "6.125"}, {6, "Nm"}, {7, "123.46"}, {8, QString::fromUtf8("°")},
          {9, "0x0000"}, {10, ""}, {13, ""}, {16, ""}, {17, ""}, {20, "Nm"}}},
        // 70 characters carry no speed and power.
        {result_frame(70, {{3, 10, "1"}, {44, 4, "0012"}, {60, 10, "99"}}), {{9, "0x0012"}, {10, ""}}},
        // 71 characters do; partly present fields read 0 and stay empty.
        {result_frame(71, {{3, 10, "1"}, {44, 4, "0001"}, {60, 10, "1500.5"}}), {{10, "1500.50"}, {11, ""}}},
        {result_frame(124, {{3, 10, "1"}, {60, 10, "100"}, {70, 10, "50"}, {80, 10, "75"}, {90, 11, "12.3456"},
                            {101, 11, "1"}, {112, 11, "2"}}),
         {{10, "100.00"}, {11, "50.00"}, {12, "75.00"}, {13, "12.346"}, {14, "1.000"}, {15, "2.000"}}},
        {result_frame(164, {{3, 10, "1"}, {123, 11, "45.5"}, {134, 10, "3.5"}, {144, 10, ""}, {154, 10, "1"}}),
         {{16, "45.500"}, {17, "3.5"}, {18, ""}, {19, "1.0"}, {20, "Nm"}}},
    };
    // Sets the decimals of columns 17 and 19: 3.5 stays 3.5 and 1 becomes 1.0. The torque columns
    // keep their three decimals and angle its two, so 123.456 reads 123.46.
    ctx.ext_digits = 1;
    for (const Case &c : cases) {
        const auto out = recorder.parse_result_dataset(c.frame, true, t0, ctx, part);
        ASSERT_TRUE(out.row_added);
        for (const auto &[column, text] : c.cells)
            EXPECT_EQ(out.row[size_t(column)], text) << "length " << c.frame.size() << " column " << column;
    }
}

TEST_F(ResultsFixture, RowCarriesNumberDatePartDataStampAndFlag)
{
    // This first result is there so that the checked one gets number 2. The second is passed as
    // not valid and a day later, hence 2024-01-02 and a 0 in VALIDCOL.
    recorder.parse_result_dataset(basic_frame(60), true, t0, ctx, part);
    const auto out = recorder.parse_result_dataset(basic_frame(60), false, t0 + 1, ctx, part);
    const ResultRow &row = recorder.table.row(1);
    EXPECT_EQ(row[0], "2");
    EXPECT_EQ(row[1], "2024-01-02");
    EXPECT_EQ(row[2], "12:00:00");
    EXPECT_EQ(row[21], "P-1");
    EXPECT_EQ(row[24], "night");
    EXPECT_EQ(row[DATECOL], get_hex_datetime(t0 + 1));
    EXPECT_EQ(row[VALIDCOL], "0");
    EXPECT_EQ(out.dataset.record.serial, "SN000123");
    EXPECT_EQ(out.dataset.record.result, 0);
    EXPECT_DOUBLE_EQ(out.dataset.record.max, 12.5);
}

TEST_F(ResultsFixture, FirstResultUsesTheEmptyRowThenRowsGrow)
{
    // A table without results still has one empty row, so row_count and result_count differ by one
    // here. The first result fills that row instead of adding one.
    EXPECT_EQ(recorder.table.row_count(), 1);
    recorder.parse_result_dataset(basic_frame(60), true, t0, ctx, part);
    EXPECT_EQ(recorder.table.row_count(), 1);
    recorder.parse_result_dataset(basic_frame(60), true, t0, ctx, part);
    EXPECT_EQ(recorder.table.row_count(), 2);
    EXPECT_EQ(recorder.table.result_count(), 2);
}

TEST_F(ResultsFixture, NotAResultOrRecordingOffLeavesTheGrid)
{
    QByteArray wrong = basic_frame(60);
    // The second character marks a frame as a result; with B in its place parsing reports no
    // result.
    wrong[1] = 'B';
    EXPECT_FALSE(recorder.parse_result_dataset(wrong, true, t0, ctx, part).is_result);
    recorder.set_recording(false);
    const auto out = recorder.parse_result_dataset(basic_frame(60), true, t0, ctx, part);
    // Recording off does not change what the frame is: is_result stays true and only row_added
    // tells that the grid was left alone. The count of 0 below covers both calls.
    EXPECT_TRUE(out.is_result);
    EXPECT_FALSE(out.row_added);
    EXPECT_EQ(recorder.table.result_count(), 0);
}

TEST_F(ResultsFixture, DeleteRowsThreeToFiveOfEightRenumbers)
{
    for (int i = 0; i < 8; ++i)
        recorder.parse_result_dataset(basic_frame(60), true, recorder.unique_stamp(t0), ctx, part);
    const QString stamp_of_row6 = recorder.table.row(5)[DATECOL];
    // The arguments are a zero-based first row and a count, so 2 and 3 take the rows numbered 3, 4
    // and 5. The row at index 5 then moves up to index 2. The returned list holds the stamps of
    // the removed rows.
    const QStringList removed = recorder.table.delete_rows(2, 3);
    EXPECT_EQ(removed.size(), 3);
    EXPECT_EQ(recorder.table.result_count(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(recorder.table.row(r)[0], QString::number(r + 1));
    EXPECT_EQ(recorder.table.row(2)[DATECOL], stamp_of_row6);
    // Deleting everything leaves one empty row.
    recorder.table.delete_rows(0, 5);
    EXPECT_EQ(recorder.table.result_count(), 0);
    EXPECT_EQ(recorder.table.row_count(), 1);
    EXPECT_TRUE(recorder.table.row(0)[0].isEmpty());
}

// The table keeps its rows packed: every text comes back as it went in,
// whatever its length or characters, and a changed cell leaves the others.
TEST(ResultsTableCells, TextsOfAnyLengthAndCharactersComeBackUnchanged)
{
    ResultsTable table;
    // The texts include a null string, one of 20000 characters, one beyond Latin-1 and one that
    // begins with a NUL, so a stored text cannot be ended at the first NUL. QString compares null
    // and empty as equal, so the checks do not tell those two apart.
    const QStringList texts{QString(), QStringLiteral("x"), QString(127, QChar(u'a')), QString(128, QChar(u'b')),
                            QString(20000, QChar(u'c')), QStringLiteral("Prüfstück µ Ω 扭矩 \t;\"'"),
                            QString(QChar(0)) + QStringLiteral("after a NUL"), QStringLiteral("\r\n")};
    ResultRow row;
    // The eight texts are dealt out in turn by column number: column 4 gets the 20000 characters,
    // column 5 the mixed alphabets, column 8 the null string again.
    for (size_t c = 0; c < row.size(); ++c)
        row[c] = texts[qsizetype(c) % texts.size()];
    ASSERT_TRUE(table.append(row, 1.0));
    ASSERT_TRUE(table.append(row, 2.0));
    // append replaces whatever column 0 holds with the row's own number, so the expected row is
    // adjusted before it is compared.
    row[0] = QStringLiteral("2"); // the table numbers its rows
    EXPECT_EQ(table.row(1), row);
    for (int c = 1; c < results_column_count; ++c)
        EXPECT_EQ(table.cell(1, c), row[size_t(c)]) << "column " << c;
    // Column 4 held the longest text, so its cell shrinks from 20000 characters to 7 while the
    // columns after it must still read the same.
    table.set_cell(1, 4, QStringLiteral("changed"));
    row[4] = QStringLiteral("changed");
    EXPECT_EQ(table.row(1), row);
    // The same column of the other row was not touched.
    EXPECT_EQ(table.cell(0, 5), texts[5]);
}

TEST_F(ResultsFixture, InvalidateMarksTheSelectedRows)
{
    for (int i = 0; i < 4; ++i)
        recorder.parse_result_dataset(basic_frame(60), true, recorder.unique_stamp(t0), ctx, part);
    // Unlike delete_rows, the second argument is the last row and is included: 1 and 3 mark
    // indices 1, 2 and 3, three rows in all.
    EXPECT_EQ(recorder.table.invalidate_rows(1, 3).size(), 3);
    EXPECT_EQ(recorder.table.row(0)[VALIDCOL], "1");
    EXPECT_EQ(recorder.table.row(3)[VALIDCOL], "0");
}

TEST_F(ResultsFixture, DailyFileMatchesTheGoldenFile)
{
    const QString folder = brisvane_test::test_home() + "/daily";
    QDir().mkpath(folder);
    ResultTextFile file;
    ResultTextFile::Settings settings{folder, false};
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
    auto r1 = recorder.parse_result_dataset(basic_frame(60, "12.5", "0012"), true, to_date_time_value(now), ctx, part);
    // Changed between the two results so that the long frame is printed with two extra digits. Its
    // row also carries a ten-character peak and fills the columns that the short frame leaves
    // empty.
    ctx.ext_digits = 2;
    auto r2 = recorder.parse_result_dataset(
        result_frame(164, {{3, 10, "1234567890"}, {44, 4, "0002"}, {60, 10, "100"}, {70, 10, "50"}, {80, 10, "75"},
                           {90, 11, "1"}, {101, 11, "2"}, {112, 11, "3"}, {123, 11, "45"}, {134, 10, "3.5"},
                           {144, 10, "1"}, {154, 10, "2"}}),
        true, to_date_time_value(now.addSecs(1)), ctx, part);
    // The blanks around this serial are trimmed, so both results go into one file,
    // SN000123_2024-03-05.txt. The second result ends in a text containing a semicolon, which is
    // also the field separator; the golden file fixes how that comes out.
    EXPECT_EQ(file.append(settings, "", " SN000123 ", now, r1.row, "Nm", "night"), ResultTextFile::Outcome::written);
    EXPECT_EQ(file.append(settings, "", "SN000123", now.addSecs(1), r2.row, "Nm", "a;b"),
              ResultTextFile::Outcome::written);
    EXPECT_EQ(brisvane_test::read_file(folder + "/SN000123_2024-03-05.txt"),
              brisvane_test::read_file(brisvane_test::data_path("results/SN000123_2024-03-05.txt")));
}

TEST(ResultsDailyFile, NameFollowsScanCodeSerialAndDay)
{
    ResultTextFile::Settings s{"/tmp", true};
    // The scan code is trimmed before it becomes part of the name.
    EXPECT_EQ(ResultTextFile::file_name(s, " 4711 ", "SN1", QDate(2024, 3, 5)), "4711_SN1_2024-03-05.txt");
    // An empty scan code still leaves its underscore, so the name starts with one.
    EXPECT_EQ(ResultTextFile::file_name(s, "", "SN1", QDate(2024, 3, 5)), "_SN1_2024-03-05.txt");
    // A slash would lead out of the folder, so no name is given at all.
    EXPECT_FALSE(ResultTextFile::file_name(s, "a/b", "SN1", QDate(2024, 3, 5)));
    s.start_with_scan_code = false;
    // With the scan code left out of the name, a slash in it does no harm and is not checked.
    EXPECT_EQ(ResultTextFile::file_name(s, "a/b", "SN1", QDate(2024, 3, 6)), "SN1_2024-03-06.txt");
    // The serial is checked in either mode, and a backslash is refused here as well.
    EXPECT_FALSE(ResultTextFile::file_name(s, "", "..\\x", QDate(2024, 3, 6)));
}

TEST(ResultsDailyFile, FailureIsReportedOncePerFileAndRetried)
{
    ResultTextFile file;
    ResultTextFile::Settings s{brisvane_test::test_home() + "/no-such-folder", false};
    const QDateTime now(QDate(2024, 3, 5), QTime(1, 2, 3));
    // The first failure for a file gives failed, which callers can report; the next one for the
    // same file gives failed_again, so that it can be kept quiet.
    EXPECT_EQ(file.append(s, "", "SN", now, {}, "Nm", ""), ResultTextFile::Outcome::failed);
    EXPECT_EQ(file.append(s, "", "SN", now, {}, "Nm", ""), ResultTextFile::Outcome::failed_again);
    // Once the folder exists the same object writes the file: an earlier failure does not stop
    // later attempts.
    QDir().mkpath(s.folder);
    EXPECT_EQ(file.append(s, "", "SN", now, {}, "Nm", ""), ResultTextFile::Outcome::written);
}

// Gives each test a folder name of its own through the running counter, so files of one test do
// not show up in another. folder has to stay declared before file, which is built from it. The
// folder itself is not created here; tests that write a file by hand make it first.
class LongTermFixture : public ResultsFixture {
protected:
    QString folder = brisvane_test::test_home() + "/results-" + QString::number(++counter);
    LongTermResultFile file{folder};
    static inline int counter = 0;
};

TEST_F(LongTermFixture, StoreReloadDeleteAndInvalidate)
{
    double stamps[3];
    for (int i = 0; i < 3; ++i) {
        stamps[i] = recorder.unique_stamp(t0);
        // The folder does not exist yet at the first call, so storing has to create it.
        ASSERT_TRUE(file.store_result_dataset("4711", basic_frame(60, QByteArray::number(i + 1).constData()), stamps[i]));
    }
    auto restored = file.restore_result_datasets("4711");
    ASSERT_EQ(restored.size(), 3u);
    // The frame comes back byte for byte, not as parsed values.
    EXPECT_EQ(restored[1].frame, basic_frame(60, "2"));
    EXPECT_EQ(restored[2].date_time, stamps[2]);

    // Invalidating keeps the line and only clears its flag, while deleting removes it. After both,
    // index 0 holds the second result, not valid, and index 1 the third, still valid.
    ASSERT_TRUE(file.invalidate_result_dataset("4711", stamps[1]));
    ASSERT_TRUE(file.delete_result_dataset("4711", stamps[0]));
    restored = file.restore_result_datasets("4711");
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_FALSE(restored[0].valid);
    EXPECT_TRUE(restored[1].valid);
    // Hidden files are listed too, so a temporary file left by a rewrite would be counted whatever
    // its name.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1) << "temporary file left behind";
}

TEST_F(LongTermFixture, LinesWithoutATimeOfDayAreDroppedAndTheOthersKept)
{
    const QByteArray frame = basic_frame(60);
    QDir().mkpath(folder);
    QFile f(folder + "/P1");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1 40E61D9000000000 " + frame + "\r\n");
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the A0001 would become part of the escape.
    f.write("1 7FF8000000000000 \x0e" "A0001\x0f\r\n"); // NaN
    f.write("1 7FF0000000000000 " + frame + "\r\n");        // infinity
    f.write("0 7FEFFFFFFFFFFFFF " + frame + "\r\n");        // the largest double
    f.write("0 C1E0000000000000 " + frame + "\r\n");        // year -5877
    // This stamp is 45293, midnight of 2 January 2024. The leading 0 makes it a result that is not
    // valid but still readable, so it is kept.
    f.write("0 40E61DA000000000 " + frame + "\r\n");
    f.close();
    const auto restored = file.restore_result_datasets("P1");
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0].date_time, 45292.5);
    EXPECT_FALSE(restored[1].valid);

    // The last two values lie just outside the range: 2958466 is the day after 31 December 9999,
    // and -693594 the day before 1 January of year 1.
    for (const double v : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300, -1e300, 2958466.0, -693594.0})
        EXPECT_FALSE(from_date_time_value(v).isValid()) << v;
    // The lowest stamp that is still accepted.
    EXPECT_EQ(from_date_time_value(-693593.0), QDateTime(QDate(1, 1, 1), QTime(0, 0)));
}

TEST_F(LongTermFixture, OlderLineFormsAreReadAndKept)
{
    const QByteArray frame = basic_frame(60);
    QDir().mkpath(folder);
    QFile f(folder + "/old");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Lines without the leading flag, with either a hex stamp or a plain date and time, count as
    // valid.
    f.write("40E61D9000000000 " + frame + "\r\n");
    f.write("40E61DA000000000 " + frame + "\r\n");
    f.write("2023-12-31 23:59:58 " + frame + "\r\n");
    // Too short to hold a result: reading skips it, but a rewrite must carry it over.
    f.write("x\r\n");
    f.close();
    const auto restored = file.restore_result_datasets("old");
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_TRUE(restored[2].valid);
    EXPECT_EQ(from_date_time_value(restored[2].date_time), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));

    // 45292.5 is the stamp of the first line. The rewrite gives both hex lines a flag, 0 for the
    // one meant and 1 for the other, and leaves the dated line and the x as they were.
    ASSERT_TRUE(file.invalidate_result_dataset("old", 45292.5));
    EXPECT_EQ(brisvane_test::read_file(folder + "/old"),
              "0 40E61D9000000000 " + frame + "\r\n1 40E61DA000000000 " + frame + "\r\n2023-12-31 23:59:58 " + frame +
                  "\r\nx\r\n");
}

TEST_F(LongTermFixture, ScanCodesThatAreNoPlainFileNameSelectNoFile)
{
    // Each of these is refused as a file name, so store returns false instead of writing somewhere
    // else.
    for (const char *code : {"a\\b", "a/b", "c:", "..", "", "."})
        EXPECT_FALSE(file.store_result_dataset(code, basic_frame(60), t0)) << code;
    // The folder may or may not have been created by the refused calls; what counts is that it
    // holds no file.
    EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(LongTermFixture, StoreRestartReloadGivesIdenticalRows)
{
    std::vector<ResultRow> original;
    for (int i = 0; i < 3; ++i) {
        const double stamp = recorder.unique_stamp(t0);
        const QByteArray frame = basic_frame(60, QByteArray::number(10 + i).constData());
        // The expected rows are taken from the first recorder, while only the frame and its stamp
        // go to the file.
        original.push_back(recorder.parse_result_dataset(frame, true, stamp, ctx, part).row);
        file.store_result_dataset("4711", frame, stamp);
    }
    // A new recorder stands for the restarted program. The file holds no unit or part data, so the
    // rows match only because the same ctx and part are passed again; the row numbers match
    // because the results come back in the order they were stored.
    ResultRecorder after_restart;
    after_restart.set_recording(true);
    for (const auto &stored : file.restore_result_datasets("4711"))
        after_restart.parse_result_dataset(stored.frame, stored.valid, stored.date_time, ctx, part);
    ASSERT_EQ(after_restart.table.result_count(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(after_restart.table.row(r), original[size_t(r)]) << r;
}

TEST_F(ResultsFixture, UnreadableOrShortResultCodesAreInvalidNeverOk)
{
    struct Case {
        QByteArray frame;
        bool readable;
        // An unreadable code is expected as -1. It must not turn into 0, which is what a readable
        // 0000 gives.
        int code;
    };
    const Case cases[] = {
        {basic_frame(60, "1", "0000"), true, 0},
        {basic_frame(60, "1", "00aF"), true, 0xAF},
        {basic_frame(60, "1", "  12"), false, -1}, // blanks are no hex digits
        {basic_frame(60, "1", "00G1"), false, -1},
        {basic_frame(60, "1", "    "), false, -1},
        {basic_frame(46).left(45) + "\x0F", false, -1}, // the frame ends inside the code field
        {basic_frame(30).left(29) + "\x0F", false, -1}, // no code field at all
    };
    const QString folder = brisvane_test::test_home() + "/codes";
    QDir().mkpath(folder);
    ResultTextFile file;
    const QDateTime now(QDate(2024, 3, 5), QTime(8, 0, 0));
    for (const Case &c : cases) {
        const auto out = recorder.parse_result_dataset(c.frame, true, recorder.unique_stamp(t0), ctx, part);
        // A frame with an unreadable code still gets its row, so the result is seen and not lost.
        ASSERT_TRUE(out.row_added);
        EXPECT_EQ(out.dataset.result_code_readable, c.readable) << c.frame.toStdString();
        EXPECT_EQ(out.dataset.record.result, c.code) << c.frame.toStdString();
        // Each frame is passed in as valid; an unreadable code alone turns the flag to 0.
        EXPECT_EQ(out.row[VALIDCOL], c.readable ? "1" : "0") << c.frame.toStdString();
        // The grid text has to read back to the same outcome, so a row with an unreadable code
        // does not become a code 0 on the way.
        EXPECT_EQ(read_result_code(out.row[9]).value_or(-1), c.code) << c.frame.toStdString();
        const QByteArray line = ResultTextFile::format_line(now, out.row, "Nm", "");
        // The code is the seventh field, in decimal and right-aligned to five characters: 00aF
        // gives 175 after two blanks, an unreadable code gives -1 after three.
        EXPECT_EQ(line.split(';').at(6), QByteArray::number(c.code).rightJustified(5, ' ')) << line.toStdString();
    }
    // The empty row of a cleared grid reads 0, as it always painted.
    EXPECT_EQ(read_result_code(QString()), 0);
}

TEST_F(ResultsFixture, RowSetsAreDeletedAndInvalidatedInOnePass)
{
    for (int i = 0; i < 8; ++i)
        recorder.parse_result_dataset(basic_frame(60, QByteArray::number(i + 1).constData()), true,
                                      recorder.unique_stamp(t0), ctx, part);
    // The stamps are noted before anything is changed, since they follow their rows while indices
    // and numbers shift.
    QStringList stamps;
    for (int r = 0; r < 8; ++r)
        stamps << recorder.table.row(r)[DATECOL];

    // The doubled 6 counts once, 40 and -1 are outside the table and ignored, and the stamps come
    // back in row order rather than in the order given.
    EXPECT_EQ(recorder.table.invalidate_row_set({6, 1, 6, 40, -1}), (QStringList{stamps[1], stamps[6]}));
    EXPECT_EQ(recorder.table.row(1)[VALIDCOL], "0");
    EXPECT_EQ(recorder.table.row(2)[VALIDCOL], "1");

    // Rows 2, 4 and 7 (1-based), given in any order.
    EXPECT_EQ(recorder.table.delete_row_set({6, 1, 3}), (QStringList{stamps[1], stamps[3], stamps[6]}));
    ASSERT_EQ(recorder.table.result_count(), 5);
    // The old indices that stay when 1, 3 and 6 go from 0 to 7. Number, stamp text and numeric
    // time of each row must have moved together.
    const int kept[] = {0, 2, 4, 5, 7};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(recorder.table.row(r)[0], QString::number(r + 1));
        EXPECT_EQ(recorder.table.row(r)[DATECOL], stamps[kept[r]]);
        EXPECT_EQ(get_hex_datetime(recorder.table.results_date(r)), stamps[kept[r]]);
    }
    EXPECT_EQ(recorder.table.delete_row_set({0, 1, 2, 3, 4}).size(), 5);
    EXPECT_EQ(recorder.table.result_count(), 0);
    EXPECT_EQ(recorder.table.row_count(), 1);
    EXPECT_TRUE(recorder.table.row(0)[0].isEmpty());
    // The one row left is the empty placeholder and no result, so deleting it returns nothing.
    EXPECT_TRUE(recorder.table.delete_row_set({0}).isEmpty());
}

TEST_F(ResultsFixture, GridRefusesResultsBeyondItsRowLimit)
{
    ResultRow row;
    row[0] = "x";
    // Rows are appended directly, which fills the table without parsing a frame for each.
    for (int i = 0; i < ResultsTable::max_rows; ++i)
        ASSERT_TRUE(recorder.table.append(row, t0 + i));
    const auto out = recorder.parse_result_dataset(basic_frame(60), true, t0, ctx, part);
    // grid_full tells this case apart from recording being off, where row_added is false as well.
    EXPECT_TRUE(out.grid_full);
    EXPECT_FALSE(out.row_added);
    EXPECT_EQ(out.row[3], "12.500") << "the row is still there for the result file";
    EXPECT_EQ(recorder.table.result_count(), ResultsTable::max_rows);
    EXPECT_FALSE(recorder.table.append(row, t0));
}

TEST_F(LongTermFixture, SelectionsRewriteTheFileOnceAndUnreadableCodesStoreInvalid)
{
    QList<double> stamps;
    for (int i = 0; i < 5; ++i) {
        stamps << recorder.unique_stamp(t0);
        // The fifth result is stored as not valid from the start, as a caller does for an
        // unreadable code.
        ASSERT_TRUE(file.store_result_dataset("P7", basic_frame(60, QByteArray::number(i).constData()), stamps[i],
                                              i != 4));
    }
    // Results 0 and 2 are marked, 1 and 3 are removed, so 0, 2 and 4 remain in their old order.
    ASSERT_TRUE(file.invalidate_result_datasets("P7", {stamps[0], stamps[2]}));
    ASSERT_TRUE(file.delete_result_datasets("P7", {stamps[1], stamps[3]}));
    const auto restored = file.restore_result_datasets("P7");
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[0].date_time, stamps[0]);
    EXPECT_FALSE(restored[0].valid);
    EXPECT_EQ(restored[1].date_time, stamps[2]);
    EXPECT_FALSE(restored[1].valid);
    EXPECT_EQ(restored[2].date_time, stamps[4]);
    EXPECT_FALSE(restored[2].valid) << "stored invalid";
    // The last line has been through both rewrites and must still end with its whole frame and the
    // line end.
    EXPECT_TRUE(brisvane_test::read_file(folder + "/P7").endsWith(basic_frame(60, "4") + "\r\n"));
}

// A station killed while it rewrites a long-term result file leaves the old
// file or the new one, whole: the child rewrites a large file and is killed
// at random moments of the rewrite.
TEST_F(LongTermFixture, KillDuringRewriteLeavesTheOldOrTheNewFileWhole)
{
    QDir().mkpath(folder);
    const QString path = folder + "/big";
    QByteArray old_version;
    QList<double> stamps;
    // At 185 bytes a line (flag, stamp, 164-character frame, blanks and line end) this makes about
    // 7.4 MB, enough for the rewrite to take a while and be hit midway.
    for (int i = 0; i < 40000; ++i) {
        stamps << recorder.unique_stamp(t0);
        old_version += "1 " + get_hex_datetime(stamps.last()).toLatin1() + " " +
                       basic_frame(164, QByteArray::number(i).constData()) + "\r\n";
    }
    // The QFile is closed when the lambda ends, so the whole old version is in the file before a
    // child is forked.
    auto write_old = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(old_version), old_version.size());
    };
    write_old();
    const double target = stamps[20000];
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(file.invalidate_result_dataset("big", target));
    // An undisturbed rewrite sets the time scale for the kills. The floor of 1 keeps the delay
    // range from shrinking to zero when the rewrite takes less than a millisecond.
    const qint64 rewrite_ms = std::max<qint64>(1, timer.elapsed());
    // The result of the undisturbed rewrite is the reference for the new version.
    const QByteArray new_version = brisvane_test::read_file(path);
    ASSERT_NE(new_version, old_version);

    std::mt19937 random(4711);
    // Counted for the printed line only; no particular share of old or new is required, since it
    // depends on the timing.
    int old_seen = 0, new_seen = 0;
    for (int trial = 0; trial < 25; ++trial) {
        write_old();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool ok = file.invalidate_result_dataset("big", target);
            // _exit leaves without running the test framework's teardown or flushing buffers that
            // the child copied from the parent.
            _exit(ok ? 0 : 1);
        }
        // The delay runs up to three times the measured time: at 40 ms that is 0 to 120000
        // microseconds. Some kills thus come early, some midway and some after the child is done.
        const auto delay_us = std::uniform_int_distribution<qint64>(0, rewrite_ms * 3000)(random);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. A child that has
        // already ended keeps its process id until waitpid, so the signal cannot reach another
        // process.
        kill(child, SIGKILL);
        int status = 0;
        // Waited for before the file is read, so that nothing is still writing to it.
        waitpid(child, &status, 0);
        const QByteArray now = brisvane_test::read_file(path);
        ASSERT_TRUE(now == old_version || now == new_version)
            << "trial " << trial << ": a file of " << now.size() << " bytes is neither version";
        (now == old_version ? old_seen : new_seen)++;
    }
    std::cout << "rewrite " << rewrite_ms << " ms; killed before the rename " << old_seen << ", after " << new_seen
              << "\n";
}

TEST_F(ResultsFixture, OnlyResultsFromTheSensorTakeAPendingToolControllerResult)
{
    ManualClock clock;
    ToolControllerPairing &tool = recorder.tool_controller;
    tool.set_clock(clock);
    IvrelTelegram telegram;
    telegram.result = 7;
    // No result has arrived yet, so there is no row for the telegram and it is held for the next
    // one.
    ASSERT_EQ(tool.take_telegram(telegram, recorder.table), ToolControllerPairing::Taken::Pending);
    // A row restored from a file is no new tightening: it leaves the pending telegram alone, and
    // column 27 stays empty.
    recorder.parse_result_dataset(basic_frame(60), true, t0, ctx, part, ResultRecorder::Source::restored);
    EXPECT_EQ(recorder.table.row(0)[27], "");
    EXPECT_TRUE(tool.ivrel_result_valid);
    // Without a source argument the result counts as coming from the sensor, so it takes the
    // waiting 7 and clears the pending flag.
    recorder.parse_result_dataset(basic_frame(60), true, t0 + 1, ctx, part);
    EXPECT_EQ(recorder.table.row(1)[27], "7");
    EXPECT_FALSE(tool.ivrel_result_valid);
}

TEST_F(ResultsFixture, ASensorResultWithoutARowLeavesItsToolControllerResultNoRow)
{
    // Recording on: the telegram right after a result goes into its row.
    ManualClock clock;
    ToolControllerPairing &tool = recorder.tool_controller;
    tool.set_clock(clock);
    IvrelTelegram telegram;
    telegram.result = 3;
    recorder.parse_result_dataset(basic_frame(60), true, t0, ctx, part);
    EXPECT_EQ(tool.take_telegram(telegram, recorder.table), ToolControllerPairing::Taken::IntoResultRow);
    // Recording off: the telegram of that tightening must not go into the
    // row before it; it waits for the next result instead.
    recorder.set_recording(false);
    // This result leaves no row, but it must still break the link between the tool controller and
    // the earlier row.
    recorder.parse_result_dataset(basic_frame(60), true, t0 + 1, ctx, part);
    clock.advance(100);
    telegram.result = 4;
    EXPECT_EQ(tool.take_telegram(telegram, recorder.table), ToolControllerPairing::Taken::Pending);
    // Column 27 of the first row keeps the 3 of its own telegram.
    EXPECT_EQ(recorder.table.row(0)[27], "3");
}

namespace {
// A table of `count` rows whose cells all differ, beside the rows it should
// hold: the stored rows are read, changed and deleted across the blocks the
// table keeps them in (compressed ones and the open last one).
struct FilledTable {
    // Fills the table and the expected copy side by side. The DATECOL cells get plain filler texts
    // here, not the hex form of the dates, so the stamps returned by delete and invalidate are
    // compared with those texts.
    explicit FilledTable(int count)
    {
        for (int i = 0; i < count; ++i) {
            ResultRow row;
            // Row 12, column 7 gets r12c7, which shows at once where a misplaced text came from;
            // columns divisible by 5 repeat one text in every row.
            for (int c = 1; c < results_column_count; ++c)
                row[size_t(c)] = c % 5 == 0 ? QStringLiteral("same in every row")
                                            : QStringLiteral("r%1c%2").arg(i).arg(c);
            row[VALIDCOL] = QStringLiteral("1");
            // An EXPECT because ASSERT returns from its function, which a constructor does not
            // allow.
            EXPECT_TRUE(table.append(row, 1000.0 + i));
            // Set after the append, so the table has to have numbered the row itself.
            row[0] = QString::number(i + 1);
            rows.push_back(row);
            dates.push_back(1000.0 + i);
        }
    }
    // Changes only the expected rows, with the same first row and count as delete_rows, then
    // numbers them from 1 again as the table should.
    void erase(int first, int count)
    {
        rows.erase(rows.begin() + first, rows.begin() + first + count);
        dates.erase(dates.begin() + first, dates.begin() + first + count);
        for (size_t r = 0; r < rows.size(); ++r)
            rows[r][0] = QString::number(r + 1);
    }
    // Usable only while at least one row is expected: an emptied table still has its placeholder
    // row, so row_count would be 1 against 0.
    void expect_rows_match() const
    {
        ASSERT_EQ(table.row_count(), int(rows.size()));
        ASSERT_EQ(table.result_count(), int(rows.size()));
        for (int r = 0; r < table.row_count(); ++r) {
            ASSERT_EQ(table.row(r), rows[size_t(r)]) << "row " << r;
            ASSERT_EQ(table.results_date(r), dates[size_t(r)]) << "row " << r;
        }
    }
    ResultsTable table;
    std::vector<ResultRow> rows;
    std::vector<double> dates;
};
} // namespace

TEST(ResultsTableBlocks, CellsReadAndChangeAlikeInCompressedBlocksAndTheOpenOne)
{
    constexpr int block = ResultsTable::block_rows;
    // Three full blocks and eight rows in the open one, so the last valid index is 3 * block + 7.
    FilledTable t(3 * block + 8);
    t.expect_rows_match();
    // Reads jumping between blocks, each read against its own row.
    for (int r : {5, 3 * block + 7, block + 1, 5, 2 * block - 1, 2 * block, 0, 3 * block})
        for (int c : {0, 1, 17, DATECOL, VALIDCOL})
            EXPECT_EQ(t.table.cell(r, c), t.rows[size_t(r)][size_t(c)]) << "row " << r << " column " << c;
    // A column past the end reads as empty, whereas row() with an index past the end throws.
    EXPECT_TRUE(t.table.cell(5, results_column_count).isEmpty());
    EXPECT_THROW(t.table.row(t.table.row_count()), std::out_of_range);

    // Takes in the first and last row of a block, the first of the next, one inside a later block
    // and the last row of the open one.
    for (int r : {0, block - 1, block, 2 * block + 3, 3 * block + 7}) {
        // The text is much longer than the one it replaces and not ASCII, so the stored row
        // changes its size.
        const QString text = QStringLiteral("changed %1 ").arg(r) + QString(300, QChar(u'ä'));
        t.table.set_cell(r, 30, text);
        t.rows[size_t(r)][30] = text;
    }
    // One past the last row: the call has to be ignored without adding or changing a row.
    t.table.set_cell(3 * block + 8, 30, QStringLiteral("no such row"));
    t.expect_rows_match();

    // A range over a block boundary and a set in three blocks.
    QStringList stamps;
    // Two rows on either side of the boundary; the end is included, as it is in invalidate_rows.
    for (int r = block - 2; r <= block + 1; ++r) {
        stamps << t.rows[size_t(r)][DATECOL];
        t.rows[size_t(r)][VALIDCOL] = QStringLiteral("0");
    }
    EXPECT_EQ(t.table.invalidate_rows(block - 2, block + 1), stamps);
    // Given out of order, the rows still come back in table order, one from each of three blocks.
    EXPECT_EQ(t.table.invalidate_row_set({3 * block + 7, 2, 2 * block}),
              (QStringList{t.rows[2][DATECOL], t.rows[2 * block][DATECOL], t.rows[3 * block + 7][DATECOL]}));
    for (int r : {2, 2 * block, 3 * block + 7})
        t.rows[size_t(r)][VALIDCOL] = QStringLiteral("0");
    t.expect_rows_match();
}

TEST(ResultsTableBlocks, DeletesAcrossBlocksKeepOrderTimesAndNumbers)
{
    constexpr int block = ResultsTable::block_rows;
    FilledTable t(4 * block + 5);
    // Over a block boundary: the blocks after it close up.
    QStringList stamps;
    for (int r = block - 2; r < block + 3; ++r)
        stamps << t.rows[size_t(r)][DATECOL];
    // Five rows from block - 2 take two from the first block and three from the second.
    EXPECT_EQ(t.table.delete_rows(block - 2, 5), stamps);
    t.erase(block - 2, 5);
    t.expect_rows_match();

    // Rows of the first block, a middle one and the open last one.
    const int last = t.table.row_count() - 1;
    EXPECT_EQ(t.table.delete_row_set({last, 0, 2 * block, 2 * block + 1}).size(), 4);
    // The expected rows are erased from the back to the front, so that the indices still to come
    // stay right.
    t.erase(last, 1);
    t.erase(2 * block, 2);
    t.erase(0, 1);
    t.expect_rows_match();

    // Rows appended after the deletes follow on, numbered.
    ResultRow row;
    row[3] = QStringLiteral("appended");
    ASSERT_TRUE(t.table.append(row, 5000.0));
    // The size is taken before the push, so one is added to get the new row's number.
    row[0] = QString::number(t.rows.size() + 1);
    t.rows.push_back(row);
    t.dates.push_back(5000.0);
    t.expect_rows_match();

    // A row number written by hand is put right by the next renumbering,
    // also in a block that the delete does not reach.
    t.table.set_cell(3, 0, QStringLiteral("x"));
    EXPECT_EQ(t.table.cell(3, 0), "x");
    // Only the last row goes, far from the changed cell, yet the number in row 3 must be back to 4
    // afterwards.
    t.table.delete_rows(t.table.row_count() - 1, 1);
    t.erase(int(t.rows.size()) - 1, 1);
    t.expect_rows_match();

    // Down to a single row, then none: the one empty row stays.
    t.table.delete_rows(1, t.table.row_count());
    t.erase(1, int(t.rows.size()) - 1);
    t.expect_rows_match();
    t.table.delete_rows(0, 1);
    // Checked by hand because expect_rows_match does not fit an emptied table: one row remains,
    // with empty cells and the time 0.
    EXPECT_EQ(t.table.row_count(), 1);
    EXPECT_EQ(t.table.result_count(), 0);
    EXPECT_EQ(t.table.row(0), ResultRow{});
    EXPECT_EQ(t.table.results_date(0), 0.0);
}

TEST(ResultsTableBlocks, AFullGridRenumbersAfterADeleteAndTakesOneMoreRow)
{
    FilledTable t(ResultsTable::max_rows);
    ResultRow row;
    EXPECT_FALSE(t.table.append(row, 0));
    // The set holds an index, so this removes the second row. Each row after it, in every block of
    // the full table, has to take a new number.
    EXPECT_EQ(t.table.delete_row_set({1}).size(), 1);
    t.erase(1, 1);
    t.expect_rows_match();
    // The delete freed exactly one place: this append succeeds and gets the highest number, and
    // the next is refused again.
    ASSERT_TRUE(t.table.append(row, 9999.0));
    EXPECT_EQ(t.table.cell(ResultsTable::max_rows - 1, 0), QString::number(ResultsTable::max_rows));
    EXPECT_FALSE(t.table.append(row, 0));
    // Clearing has to end in the same state as deleting each row, with one empty row left.
    t.table.clear_results();
    EXPECT_EQ(t.table.row_count(), 1);
    EXPECT_EQ(t.table.row(0), ResultRow{});
}
