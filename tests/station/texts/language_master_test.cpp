/*
 * Checks the master language file in both directions, and the search for language files by name.
 * Captions are collected from the windows as entries, joined with a message table into code-page
 * bytes, then decoded, split into lines and applied to the widgets and a second table. Lines take
 * effect only once a variant mark has been inserted, which is how a translator's file differs from
 * the master. LanguageTestWindows supplies the widgets, and temporary folders keep the search
 * tests apart from the user's own files.
 */
#include "core/texts/language_file.h"
#include "core/texts/language_locations.h"
#include "core/texts/message_texts.h"
#include "core/ui/language_widgets.h"
#include "language_test_windows.h"
#include "support/test_support.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using brisvane_test::data_path;
using brisvane_test::read_file;

namespace {
// Adds edge cases to the defaults: 12 has a character that fits in one code-page byte, 499 has one
// that does not, and 550 lies beyond the part of the table that goes to the file.
MessageTable golden_messages()
{
    MessageTable messages;
    messages.assign_defaults();
    messages.set(12, QString::fromUtf8("Meine IP-Adresse \xC3\xBC"));
    messages.set(499, QString::fromUtf8("Ohm \xCE\xA9")); // not in the code page
    messages.set(500, "Last");
    messages.set(550, "never written");
    return messages;
}

// Replaces any earlier content, and the file is closed when the function returns, so it can be
// read at once. The folder must already exist. Empty bytes still create a file, which is enough
// for the tests that only look at names.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

TEST(LanguageMasterFile, MatchesTheGoldenFileByteForByte)
{
    LanguageTestWindows windows;
    // station_forms takes no arguments and finds the live windows itself, so the test windows must
    // exist before the call and stay alive while the list is used.
    const QList<QWidget *> forms = station_forms();
    ASSERT_EQ(forms, QList<QWidget *>({windows.main.get(), windows.about.get(), windows.scan.get()}));
    const QByteArray bytes = master_language_file_bytes(master_language_entries(forms), golden_messages());
    const QByteArray golden = read_file(data_path("language/master_golden.lan"));
    // Stops two empty arrays from passing as equal when the fixture cannot be read.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(bytes, golden);
    // On a mismatch the bytes produced are kept in the test home, so they can be compared with the
    // golden file.
    if (bytes != golden)
        write(QDir(brisvane_test::test_home()).filePath("master_actual.lan"), bytes);
}

TEST(LanguageMasterFile, LineColumns)
{
    EXPECT_EQ(master_message_line(7, "Text"),
              "S Form1                         0007                          Text");
    // The search is case-sensitive, so "form_pin" does not match and the first hit is the text
    // itself, at 2 + 30 + 30 = 62. The next check uses one-letter names to show that padding, not
    // name length, sets the columns.
    EXPECT_EQ(master_language_line({'F', "form_pin", "form_pin", "PIN"}).indexOf("PIN"), 62);
    EXPECT_EQ(master_language_line({'L', "f", "c", "t"}).indexOf("c"), 32);
}

TEST(LanguageMasterFile, LoadedAsItIsNoLinePassesTheVariantTest)
{
    LanguageTestWindows windows;
    MessageTable messages;
    messages.assign_defaults();
    const QByteArray master = master_language_file_bytes(master_language_entries(windows.forms()), messages);

    // Change every text, then load the master file unchanged: nothing moves.
    MessageTable loaded;
    WidgetLanguageTarget target(windows.forms());
    const QStringList lines = split_language_file_lines(decode_language_file(master));
    // The lines have no variant mark, so they are skipped without counting as errors: the result
    // is ok and the table, which started empty, stays empty.
    ASSERT_TRUE(apply_language_lines(lines, 0, target, loaded).ok());
    for (int i = 0; i < MessageTable::count; ++i)
        EXPECT_TRUE(loaded[i].isEmpty()) << i;

    // A translator's file made from it (variant inserted at column 33) puts
    // every caption back.
    QStringList translated;
    // Keeps the kind and window name in the first 32 characters and pushes the rest two places
    // right, so a caption that began at 62 now begins at 64.
    for (const QString &line : lines)
        translated.append(line.left(32) + "X " + line.mid(32));
    // The empty item list of a combo box without items fails to load, so a
    // translator leaves that line out.
    const qsizetype empty_combo = translated.indexOf(QRegularExpression("^C .*cb_empty *$"));
    ASSERT_GE(empty_combo, 0);
    // failed_line counts from one while the list index counts from zero, hence the added one.
    EXPECT_EQ(apply_language_lines(translated, 0, target, loaded).failed_line, empty_combo + 1);
    translated.removeAt(empty_combo);
    // The captions are altered first. Otherwise the checks after the load would pass even if it
    // changed nothing.
    windows.find<QLabel>("lb_status")->setText("changed");
    windows.find<QComboBox>("cb_unit")->setItemText(2, "changed");
    windows.about->setWindowTitle("changed");
    ASSERT_TRUE(apply_language_lines(translated, 0, target, loaded).ok());
    EXPECT_EQ(windows.find<QLabel>("lb_status")->text(), "Status");
    EXPECT_EQ(windows.find<QComboBox>("cb_unit")->itemText(2), "kNm");
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // and e of "ber" are hex digits.
    EXPECT_EQ(windows.about->windowTitle(), QString::fromUtf8("\xC3\x9C" "ber"));
    EXPECT_EQ(loaded[43], QString::fromUtf8("Angle [\xC2\xB0]"));
    // The trailing blank of entry 303 does not survive a language file.
    EXPECT_EQ(loaded[303], "Max.");
}

TEST(LanguageMasterFile, GoesToTheFirstFolderThatTakesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder that cannot be created or written (even by an administrator):
    // its would-be parent is a plain file.
    const QString blocker = dir.filePath("plain_file");
    write(blocker, "x");
    const QString unusable = blocker + "/program";
    const QString data_folder = dir.filePath("data/Brisvane");

    // The unusable folder is passed over without an error. The data folder does not exist yet, nor
    // does its parent, so both are created on the way.
    const QString path = write_master_language_bytes("first\r\n", {unusable, data_folder});
    EXPECT_EQ(path, QDir(data_folder).filePath("master.lan"));
    EXPECT_EQ(read_file(path), QByteArray("first\r\n"));

    // Replaced whole on the next writing.
    EXPECT_EQ(write_master_language_bytes("second\r\n", {data_folder}), path);
    EXPECT_EQ(read_file(path), QByteArray("second\r\n"));

    // An empty folder name is no target either. With nothing left to try, the returned path is
    // empty and that is the only sign of failure.
    EXPECT_TRUE(write_master_language_bytes("x", {unusable, QString()}).isEmpty());
}

TEST(LanguageFileLocations, NamesMatchWithoutRegardToCaseExactNameFirst)
{
    QTemporaryDir first;
    QTemporaryDir second;
    write(first.filePath("Deutsch.lan"), "");
    write(first.filePath("notes.txt"), "");
    write(second.filePath("FRANCAIS.LAN"), "");
    write(second.filePath("english.lan"), "");
    // Differs from the file above only in case, so both can exist only where the file system tells
    // case apart. The pair shows that an exact match wins over one that ignores case.
    write(second.filePath("English.lan"), "");
    // A folder with a matching name must not be taken for a language file.
    QDir(second.path()).mkpath("Folder.lan");
    const QStringList folders{first.path(), second.path()};

    EXPECT_EQ(find_language_file_in(folders, "DEUTSCH"), QDir(first.path()).filePath("Deutsch.lan"));
    EXPECT_EQ(find_language_file_in(folders, "Francais"), QDir(second.path()).filePath("FRANCAIS.LAN"));
    EXPECT_EQ(find_language_file_in(folders, "English"), QDir(second.path()).filePath("English.lan"));
    EXPECT_EQ(find_language_file_in(folders, "english"), QDir(second.path()).filePath("english.lan"));
    EXPECT_TRUE(find_language_file_in(folders, "Folder").isEmpty());
    EXPECT_TRUE(find_language_file_in(folders, "notes").isEmpty());
    EXPECT_TRUE(find_language_file_in(folders, "").isEmpty());
    // Both temporary folders share a parent, so this relative path would lead to a real file if it
    // were simply appended to a folder. The empty result shows that names containing path parts
    // are refused.
    EXPECT_TRUE(find_language_file_in(folders, "../" + QDir(first.path()).dirName() + "/Deutsch").isEmpty());

    QStringList names = language_files_in(second.path());
    names.sort();
    // The names come back without their extension, and the text file and the folder are left out.
    // Sorting puts capitals before small letters.
    EXPECT_EQ(names, QStringList({"English", "FRANCAIS", "english"}));
}

TEST(LanguageFileLocations, TheShippedEnglishFileIsFoundAndLoadsCleanly)
{
    const QString path = find_language_file("English");
    ASSERT_FALSE(path.isEmpty());
    MessageTable messages;
    messages.assign_defaults();
    MessageTable english;
    // Every window as target: its lines for the station's windows that are
    // built on first use (the settings dialog) wait for them.
    WidgetLanguageTarget target;
    ASSERT_TRUE(load_language_file(path, 0, target, english).ok());
    // It carries every default that a language file can hold.
    for (int i = 0; i < MessageTable::count; ++i) {
        // Skips defaults with outer blanks, such as "Max. " in 303, because loading trims them.
        // Entries without a default are compared too, so the file must leave those empty.
        if (messages[i] == messages[i].trimmed()) {
            EXPECT_EQ(english[i], messages[i]) << i;
        }
    }
}

TEST(LanguageMasterFile, ADialogOwnedByTheMainWindowIsAFormOfItsOwn)
{
    LanguageTestWindows windows;
    // The main window is the parent and deletes the dialog. A plain search below the main window
    // would therefore also reach lb_pin.
    auto *pin = new QDialog(windows.main.get());
    pin->setObjectName("form_pin");
    pin->setWindowTitle("PIN");
    auto *label = new QLabel("Enter PIN", pin);
    label->setObjectName("lb_pin");

    const QList<QWidget *> forms = station_forms();
    ASSERT_EQ(forms, QList<QWidget *>({windows.main.get(), pin, windows.about.get(), windows.scan.get()}));
    const QList<MasterLanguageEntry> entries = master_language_entries(forms);
    QStringList lines;
    for (const MasterLanguageEntry &entry : entries)
        lines.append(master_language_line(entry));
    const QStringList pin_lines = lines.filter("lb_pin");
    // Exactly one line shows that the label is listed under its own dialog and not a second time
    // under Form1.
    ASSERT_EQ(pin_lines.size(), 1);
    EXPECT_TRUE(pin_lines[0].startsWith("L form_pin ")) << pin_lines[0].toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^F form_pin +form_pin +PIN$")).size(), 1);

    WidgetLanguageTarget target(forms);
    // Applying a caption follows the same border: the label is not found through its owner, only
    // through form_pin, and there the control name may differ in case.
    EXPECT_FALSE(target.set_control_caption("Form1", "lb_pin", "PIN eingeben"));
    EXPECT_TRUE(target.set_control_caption("form_pin", "LB_PIN", "PIN eingeben"));
    EXPECT_EQ(label->text(), "PIN eingeben");
}
