/*
 * Checks how command line arguments become the program's start modes, and how the name of a page
 * file is resolved. The table cases go through parse(), which replaces the file lookup with a
 * fixed set of two names, so they need no disk. The last test uses real temporary folders, because
 * there the working folder itself matters.
 */
#include "core/boot_command_line.h"
#include "core/page_file.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Files "update.vq1", "other.vq2" and "-d" never exists.
BootCommandLine parse(const QStringList &args)
{
    const QSet<QString> existing{QStringLiteral("update.vq1"), QStringLiteral("other.vq2")};
    // The lookup answers with the name to use, or an empty string for a file that does not exist;
    // the parser takes the file test from this function.
    return parse_boot_command_line(args, [&](const QString &name) { return existing.contains(name) ? name : QString(); });
}

// The rows below fill these fields by position, so a new field must not be put between the
// booleans without changing each row. `file` is the expected accepted name, empty when none was
// accepted.
struct Case {
    const char *what;
    QStringList args;
    bool autostart, autoprogram, through_controller, debug_mode;
    const char *file;
    bool update_requested, file_missing;
};

} // namespace

TEST(VqbootCommandLine, SwitchesAndFileArgumentsGiveTheModes)
{
    // In the row with -a -d, the switch takes "-d" as its file name and finds it missing, so the
    // automatic modes are dropped; -d still turns the log on, and the file after it is not used.
    // In the row with two files, -p comes later and so clears the autoprogram that -a had set.
    const Case cases[] = {
        {"no arguments: manual", {}, false, false, false, false, "", false, false},
        {"-a with a file: automatic", {"-a", "update.vq1"}, true, true, false, false, "update.vq1", true, false},
        {"-a with a missing file: manual", {"-a", "missing.vq1"}, false, false, false, false, "", true, true},
        {"-a -d file: the file must follow its switch", {"-a", "-d", "update.vq1"}, false, false, false, true, "", true, true},
        {"-d -a file: automatic with log", {"-d", "-a", "update.vq1"}, true, true, false, true, "update.vq1", true, false},
        {"later switch and file win", {"-a", "update.vq1", "-p", "other.vq2"}, true, false, false, false, "other.vq2", true, false},
        {"-t: through controller, automatic", {"-t", "other.vq2"}, true, true, true, false, "other.vq2", true, false},
        {"-p: pre-filled", {"-p", "update.vq1"}, true, false, false, false, "update.vq1", true, false},
        {"-a last: mode kept, empty name", {"-a"}, true, true, false, false, "", true, false},
        {"-A is no switch but still tests its file", {"-A", "missing.vq1"}, false, false, false, false, "", false, true},
        {"-A before an existing file: name taken, no mode", {"-A", "update.vq1"}, false, false, false, false, "update.vq1", false, false},
        {"-d alone: log only", {"-d"}, false, false, false, true, "", false, false},
        {"-t with a missing file keeps the tick, drops the modes", {"-t", "missing.vq2"}, false, false, true, false, "", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BootCommandLine r = parse(c.args);
        EXPECT_EQ(r.autostart, c.autostart);
        EXPECT_EQ(r.autoprogram, c.autoprogram);
        EXPECT_EQ(r.through_controller, c.through_controller);
        EXPECT_EQ(r.debug_mode, c.debug_mode);
        // An empty literal and a null QString compare equal, so rows without a file match either.
        EXPECT_EQ(r.autoprogram_filename, QString::fromLatin1(c.file));
        EXPECT_EQ(r.update_requested, c.update_requested);
        EXPECT_EQ(r.named_file_missing, c.file_missing);
    }
}

TEST(VqbootCommandLine, RelativePageFileNotInWorkingFolderIsFoundBesideTheProgram)
{
    QTemporaryDir program_folder;
    QTemporaryDir working_folder;
    ASSERT_TRUE(program_folder.isValid() && working_folder.isValid());
    // Only the existence of the two files counts, so they are closed empty. Each name is present
    // in just one of the folders, which shows where a match came from.
    QFile beside(QDir(program_folder.path()).filePath("update.vq1"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    QFile here(QDir(working_folder.path()).filePath("here.vq1"));
    ASSERT_TRUE(here.open(QIODevice::WriteOnly));
    here.close();

    // The current folder belongs to the whole process and has to be restored for later tests. The
    // checks in between are EXPECTs, which do not leave the test early, so the restoring line is
    // reached.
    const QString old_cwd = QDir::currentPath();
    QDir::setCurrent(working_folder.path());
    EXPECT_EQ(resolve_page_file("update.vq1", program_folder.path()), beside.fileName());
    // A file found in the working folder keeps its relative name, unlike the full path returned
    // for the one beside the program.
    EXPECT_EQ(resolve_page_file("here.vq1", program_folder.path()), "here.vq1");
    EXPECT_EQ(resolve_page_file("nowhere.vq1", program_folder.path()), QString());
    EXPECT_EQ(resolve_page_file(QDir(working_folder.path()).filePath("update.vq1"), program_folder.path()), QString())
        << "an absolute name is taken as it is";
    // Joined to the program folder, an empty name would give the folder itself, which exists; it
    // must count as not found.
    EXPECT_EQ(resolve_page_file("", program_folder.path()), QString());
    QDir::setCurrent(old_cwd);
}
