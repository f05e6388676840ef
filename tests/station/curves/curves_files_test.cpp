/*
 * Checks where curve files go and what they are called: the private temporary folder, the numbered
 * export set and the names of automatic saves. The folder and export set tests work on the real
 * file system, so the export test clears the set before and after. The name tests pass in a fixed
 * time and their own existence check and touch no files.
 */
#include "core/curves/automatic_save.h"
#include "core/curves/curve_export_set.h"
#include "core/platform/private_temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <set>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

TEST(CurvesPrivateTempFolder, IsOneFolderUnderTheTempPathForTheUserAlone)
{
    const QString folder = private_temp_folder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
    EXPECT_EQ(private_temp_folder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
#ifdef Q_OS_UNIX
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Loosened permissions are tightened again.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Asking for the folder again is what repairs its permissions, so this call must come between
    // the chmod and the second stat.
    EXPECT_EQ(private_temp_folder(), folder);
    ::stat(QFile::encodeName(folder).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

TEST(CurvesExportSet, CountsFromTheHighestFileAndDeletesAll)
{
    // Files left by an earlier run would raise the first count.
    curve_export_set::delete_all();
    EXPECT_EQ(curve_export_set::count_at_start_up(), 0);
    for (int i : {0, 1, 5}) {
        QFile f(curve_export_set::file_path(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(curve_export_set::file_path(5).endsWith("/vq_temp_5.kqg"));
    // The count is the highest index plus one, so files 0, 1 and 5 give 6 and the gap is not
    // reused. Empty files count too.
    EXPECT_EQ(curve_export_set::count_at_start_up(), 6);
    curve_export_set::delete_all();
    EXPECT_EQ(curve_export_set::count_at_start_up(), 0);
    // The set holds 20 curves, numbers 0 to 19, so 20 has no path.
    EXPECT_TRUE(curve_export_set::file_path(20).isEmpty());
}

TEST(CurvesAutomaticSave, NameHasScanCodeSerialAndTime)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    const auto none = [](const QString &) { return false; };
    EXPECT_EQ(automatic_graph_file_name("/data", false, "A17", " 123456 ", now, none).path,
              "/data/123456_2026-03-04_05-06-07.kqg");
    EXPECT_EQ(automatic_graph_file_name("/data", true, " A17 ", "123456", now, none).path,
              "/data/A17_123456_2026-03-04_05-06-07.kqg");
    // An empty scan code keeps its underscore, so the name starts with "_".
    EXPECT_EQ(automatic_graph_file_name("/data", true, "", "123456", now, none).path,
              "/data/_123456_2026-03-04_05-06-07.kqg");
}

TEST(CurvesAutomaticSave, ScanCodeThatIsNoPlainFileNameSkipsTheSave)
{
    // Backslash and colon are refused on each platform, not just where they separate paths. The
    // existence check is left empty here, which the function has to accept.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    for (const char *code : {"../x", "a/b", "a\\b", "c:x", "..", "."}) {
        const auto r = automatic_graph_file_name("/data", true, code, "1", now, {});
        EXPECT_TRUE(r.refused) << code;
        EXPECT_TRUE(r.path.isEmpty()) << code;
    }
    EXPECT_TRUE(automatic_graph_file_name("/data", false, "1", "../../etc", now, {}).refused);
    // Without the scan code in the name, the code does not matter.
    EXPECT_FALSE(automatic_graph_file_name("/data", false, "../x", "1", now, {}).refused);
    // Dots inside a name are fine; a name of dots alone is not.
    EXPECT_TRUE(is_plain_file_name("a..b"));
    EXPECT_FALSE(is_plain_file_name("..."));
}

TEST(CurvesAutomaticSave, TwoSavesInOneSecondGetTwoNames)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    std::set<QString> taken;
    // Reads `taken` by reference, so each round sees the names given before it. A repeated name
    // would leave the set smaller than three.
    const auto exists = [&](const QString &p) { return taken.count(p) > 0; };
    for (int i = 0; i < 3; ++i)
        taken.insert(automatic_graph_file_name("/d", false, {}, "S", now, exists).path);
    EXPECT_EQ(taken, (std::set<QString>{"/d/S_2026-03-04_05-06-07.kqg", "/d/S_2026-03-04_05-06-07_2.kqg",
                                        "/d/S_2026-03-04_05-06-07_3.kqg"}));
}
