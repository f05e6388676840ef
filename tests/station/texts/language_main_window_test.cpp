/*
 * Loads language files into a real TForm1 by name and compares what the operator would see:
 * captions, the global Messages table and any message box left open. The fixture puts files into
 * the application data folder, so a test writes its file first and then calls loadlanguage.
 * Messages outlives each window and is therefore reset around every test. The later tests add
 * windows and pages that do not exist at load time: there the order is Form1 set, station windows
 * created, language loaded, and only then the missing widget built and checked.
 */
#include "core/texts/message_texts.h"
#include "core/ui/language_widgets.h"
#include "app/main_window.h"
#include "parameters/ui/form_about.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <gtest/gtest.h>

using brisvane_test::data_path;
using brisvane_test::read_file;

namespace {
class LanguageMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table is shared by the whole process, so texts loaded by an earlier test have to go
        // before a new window is built.
        Messages.assign_defaults();
        window = std::make_unique<TForm1>();
        data_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // writableLocation only names the folder and does not create it. mkpath also returns true
        // when the folder is already there.
        ASSERT_TRUE(QDir().mkpath(data_folder));
    }
    void TearDown() override
    {
        window.reset();
        Messages.assign_defaults();
    }
    // Puts a fixture into the user's data folder, where the station also
    // looks for language files.
    void install(const char *fixture, const QString &as)
    {
        const QString target = QDir(data_folder).filePath(as);
        // QFile::copy refuses to overwrite, so a file left by an earlier run has to go first. The
        // result is ignored because on a first run there is nothing to remove.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(data_path(QString("language/") + fixture), target));
    }
    void write_language(const char *name, const QByteArray &lines)
    {
        QFile file(QDir(data_folder).filePath(QString::fromLatin1(name)));
        // More than one test writes the name Late.lan. Truncating drops the earlier lines, so each
        // test loads only its own.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes reach the disk when the local QFile is destroyed at the end of this method,
        // which is before the caller loads the file.
        file.write(lines);
    }
    QList<QMessageBox *> visible_messages() const
    {
        // findChildren searches the whole tree below the window, so a box counts only if the
        // window is its direct or indirect parent. Boxes that exist but are hidden or already
        // closed are left out. The tests can call this right after loadlanguage because that call
        // returns while its box is still open.
        QList<QMessageBox *> shown;
        for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
            if (box->isVisible())
                shown.append(box);
        }
        return shown;
    }

    std::unique_ptr<TForm1> window;
    QString data_folder;
};
} // namespace

TEST_F(LanguageMainWindow, LanguageFileChangesCaptionsMessagesAndTheAddressPanel)
{
    install("Station.lan", "Station.lan");
    // The name differs from the file Station.lan in case and has no extension, so this also covers
    // the lookup that ignores case.
    window->loadlanguage("STATION");
    EXPECT_TRUE(visible_messages().isEmpty());
    EXPECT_EQ(window->findChild<QPushButton *>("BtnConnect")->text(), "Verbinden");
    EXPECT_EQ(window->findChild<QTabWidget *>("PageControl1")->tabText(1), "Ergebnisse");
    EXPECT_EQ(window->findChild<QMenu *>("File1")->title(), "&Datei");
    EXPECT_EQ(window->findChild<QAction *>("Exit1")->text(), "Beenden");
    EXPECT_EQ(Messages[0], "Verbindung zum Sensor verloren!");
    // Only the beginning is compared, because the address that follows depends on the machine. The
    // full text is printed when the check fails.
    EXPECT_TRUE(window->status_panel(5)->text().startsWith("Meine IP-Adresse ")) << window->status_panel(5)->text().toStdString();
}

TEST_F(LanguageMainWindow, MissingLanguageFileTellsTheOperatorAndKeepsTheTexts)
{
    window->loadlanguage("Klingon");
    const QList<QMessageBox *> shown = visible_messages();
    ASSERT_EQ(shown.size(), 1);
    // The number in brackets is the line at which loading stopped, counted from one. Zero means
    // that no line was reached, as here where no file matches the name.
    EXPECT_EQ(shown[0]->text(), "Language file not found! (0)");
    EXPECT_TRUE(shown[0]->windowTitle().isEmpty());
    EXPECT_EQ(shown[0]->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(Messages[0], "Connection to Sensor lost!");
    // The address panel is rebuilt after a failed loading too.
    EXPECT_TRUE(window->status_panel(5)->text().startsWith("My IP-Adress "));
    shown[0]->close();
}

TEST_F(LanguageMainWindow, FailingLineIsNamedAndEarlierLinesStay)
{
    install("StationBroken.lan", "Broken.lan");
    window->loadlanguage("Broken");
    const QList<QMessageBox *> shown = visible_messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->text(), "Language file not found! (7)");
    // Nothing is rolled back after a failure. Message 0 keeps the German text it was given before
    // the stop, while BtnDisconnect still shows its own caption.
    EXPECT_EQ(Messages[0], "Verbindung zum Sensor verloren!");
    EXPECT_EQ(window->findChild<QPushButton *>("BtnDisconnect")->text(), "Disconnect");
}

TEST_F(LanguageMainWindow, MasterFileListsTheMainWindowsControlsAndMessages)
{
    // Changed away from the default so that the S line for 0012 proves the file is written from
    // the current table and not from the built-in texts.
    Messages.set(12, "Meine IP-Adresse");
    const QString path = window->write_master_language_file();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(visible_messages().isEmpty());
    const QByteArray bytes = read_file(path);
    // The content is already in memory, so the file can go before the checks and is removed even
    // when one of them fails.
    QFile::remove(path);
    // The columns are fixed, counted from zero: kind at 0, window name at 2, control name at 32
    // and text at 62.
    EXPECT_TRUE(bytes.startsWith("M Form1                         File1                         File\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nB Form1                         BtnConnect                    Connect\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nT Form1                         TabSheet2                     Results\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nS Form1                         0012                          Meine IP-Adresse\r\n"));
    // Messages 513 and 514 have defaults too, yet the file ends at 407, so they are not written.
    EXPECT_TRUE(bytes.endsWith("\r\nS Form1                         0407                          Angle blow limit!\r\n"));
    // Kind F carries a window title, and none is expected in this file. The first line starts with
    // M, so looking for F after a line break covers every line.
    EXPECT_FALSE(bytes.contains("\nF "));
    EXPECT_FALSE(bytes.contains("StatusBar1"));
}

// The settings, PIN, progress and about dialogs are built on first use,
// after the language file was loaded: their lines do not stop the load, and
// they take them when they are built.
TEST_F(LanguageMainWindow, WindowsBuiltOnFirstUseTakeTheLoadedLanguage)
{
    // The X at column 32, counted from zero, is the variant mark, and it moves the control name to
    // 34 and the text to 64. The first three lines are for windows that do not exist yet and the
    // last is for one that does, so a load that stopped early would leave BtnConnect unchanged.
    write_language("Late.lan", "F form_settings                 X form_settings                 Einstellungen\r\n"
                               "B form_settings                 X Button2                       Abbrechen\r\n"
                               "B form_about                    X Button1                       Schliessen\r\n"
                               "B Form1                         X BtnConnect                    Verbinden\r\n");
    // The global only borrows the window, which the fixture still owns. It is set back to null at
    // the end of the test, before TearDown destroys the window.
    Form1 = window.get();
    create_station_windows();
    // Looks through the live top-level widgets by object name. Asking form_settings() instead
    // would build the dialog and so change the answer.
    const auto built = [](const char *name) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                return true;
        return false;
    };
    EXPECT_FALSE(built("form_settings"));
    EXPECT_FALSE(built("form_pin"));
    EXPECT_FALSE(built("form_progress"));
    EXPECT_TRUE(built("form_values")); // placed (and perhaps shown) by the settings file
    window->settings.program_language = "Late";
    window->loadlanguage("Late");
    EXPECT_EQ(window->findChild<QPushButton *>("BtnConnect")->text(), "Verbinden");
    EXPECT_TRUE(visible_messages().isEmpty()) << "the load stopped at a window not built yet";
    EXPECT_FALSE(built("form_about"));
    // The load itself has not built the about box. Using form_about here must give a dialog whose
    // button already has the file's caption.
    ASSERT_TRUE(form_about);
    EXPECT_EQ(form_about->Button1->text(), "Schliessen");
    Tform_settings *dialog = form_settings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(built("form_settings"));
    EXPECT_EQ(form_settings(), dialog); // built once
    EXPECT_EQ(dialog->windowTitle(), "Einstellungen");
    EXPECT_EQ(dialog->Button2->text(), "Abbrechen");
    destroy_station_windows();
    Form1 = nullptr;
    // Once the station windows are destroyed, the accessor returns null and does not build a new
    // dialog.
    EXPECT_EQ(form_settings(), nullptr);
}

// The parameter and calibration pages are built on first use too: a language
// file's lines for their controls pass while they are not built, and the
// pages take them, and only them, when the operator first opens one.
TEST_F(LanguageMainWindow, ParameterPagesBuiltOnFirstUseTakeTheirOwnLines)
{
    // Only BtnConnect exists when this is loaded; the other four controls sit on pages not yet
    // built. A C line holds all items of a list, separated by semicolons: "Ansteigend;Abfallend"
    // becomes items 0 and 1.
    write_language("Late.lan", "B Form1                         X BtnConnect                    Verbinden\r\n"
                               "G Form1                         X gb_pp_03                      Kontrollfenster 1 Min.\r\n"
                               "C Form1                         X cb_pp_02                      Ansteigend;Abfallend\r\n"
                               "T Form1                         X ts_control_mode               Regelmodus\r\n"
                               "B Form1                         X btnParamSave                  Im Sensor speichern\r\n");
    Form1 = window.get();
    create_station_windows();
    window->settings.program_language = "Late";
    window->loadlanguage("Late");
    EXPECT_TRUE(visible_messages().isEmpty()) << "the load stopped at a control not built yet";
    EXPECT_EQ(window->findChild<QPushButton *>("BtnConnect")->text(), "Verbinden");
    // Proves that the page is still missing. Without this, the checks further down could pass on
    // controls the load had reached directly.
    EXPECT_EQ(window->findChild<QWidget *>("btnParamSave"), nullptr);

    // Changed after the load: building the pages must not put the file's text back.
    window->findChild<QPushButton *>("BtnConnect")->setText("Connect");
    auto *pages = window->findChild<QTabWidget *>("PageControl1");
    pages->setTabVisible(pages->indexOf(window->ui.TabSheet3), true);
    // Making the page current is what builds it, so the controls can be looked up only after this
    // line.
    pages->setCurrentWidget(window->ui.TabSheet3);

    auto *group = window->findChild<QGroupBox *>("gb_pp_03");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Kontrollfenster 1 Min.");
    auto *list = window->findChild<QComboBox *>("cb_pp_02");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemText(0), "Ansteigend");
    EXPECT_EQ(list->itemText(1), "Abfallend");
    // A T line names the page, but its text appears on the tab that the page belongs to.
    EXPECT_EQ(window->ui.PageControl2->tabText(0), "Regelmodus");
    EXPECT_EQ(window->findChild<QPushButton *>("btnParamSave")->text(), "Im Sensor speichern");
    EXPECT_EQ(window->findChild<QPushButton *>("BtnConnect")->text(), "Connect");
    EXPECT_TRUE(visible_messages().isEmpty());
    destroy_station_windows();
    Form1 = nullptr;
}

// What the window names as built later is exactly what the pages hold: a
// line for any other control still stops the load.
TEST_F(LanguageMainWindow, ControlsNamedAsBuiltLaterAreThoseThePagesBuild)
{
    // The window publishes the names of its unbuilt controls as a dynamic property, which the
    // loader's side can read without knowing the window's class.
    const QStringList named = window->property(controls_built_later_property).toStringList();
    ASSERT_FALSE(named.isEmpty());
    auto *pages = window->findChild<QTabWidget *>("PageControl1");
    pages->setCurrentWidget(window->ui.TabSheet4);
    // Opening the one page builds both, so the list must be empty at once and both sheets can be
    // searched below.
    EXPECT_TRUE(window->property(controls_built_later_property).toStringList().isEmpty());
    QStringList built;
    for (QWidget *sheet : {window->ui.TabSheet3, window->ui.TabSheet4})
        for (const QObject *o : sheet->findChildren<QObject *>())
            if (!o->objectName().isEmpty() && !o->objectName().startsWith("qt_"))
                built << o->objectName();
    built.removeDuplicates();
    // Qt's own parts of the tab widgets are no controls of the station.
    built.removeAll("ScrollLeftButton");
    built.removeAll("ScrollRightButton");
    built.sort();
    QStringList expected = named;
    expected.sort();
    // Both lists are sorted, so creation order does not matter. Only the built side has duplicates
    // removed, so the published list must name each control once.
    EXPECT_EQ(built, expected);
}
