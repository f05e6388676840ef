/*
 * Drives the settings dialog through its real controls and compares what it shows with the values
 * in window->settings and in the settings file. A test first puts a file on disk with start(),
 * which then builds the main window and the station windows, and afterwards opens the dialog
 * either directly with show() or through the settings command. Button1 checks and stores the
 * entries, while Button2 leaves without storing them. The windows hang on the global Form1, so one
 * set has to be torn down before the next start().
 */
#include "core/platform/ini_file.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/ui/radio_group.h"
#include "core/settings/access_codes.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"
#include "support/simulated_usb_sensor.h"
#include "support/test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The rich settings file of the settings tests, with its files in place.
QByteArray rich_settings_file()
{
    // Empty files are created under the names listed below, and the @DIR@ placeholder of the data
    // file is then replaced by their folder, so that paths built on it lead to a place that exists
    // on this machine.
    const QString dir = brisvane_test::test_home() + "/fixture";
    QDir().mkpath(dir);
    for (const char *name : {"results_a.xlsx", "results_b.xltx", "graph_a.xlsx"}) {
        QFile f(dir + "/" + name);
        f.open(QIODevice::WriteOnly);
    }
    QByteArray bytes = brisvane_test::read_file(brisvane_test::data_path("settings/every_key.ini"));
    bytes.replace("@DIR@", dir.toLocal8Bit());
    // No connection attempt while the test runs.
    bytes.replace("auto_connect=2\r\n", "auto_connect=0\r\n");
    return bytes;
}

// Returns void because ASSERT_TRUE can only be used in such a function. Truncating matters for the
// tests that call start() once per case: nothing of the previous case's file may remain behind a
// shorter new one.
void write_settings_file(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(settings_file_path()).absolutePath());
    QFile f(settings_file_path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray settings_file_bytes() { return brisvane_test::read_file(settings_file_path()); }

// The settings without the COM alias table, which grows whenever a device
// listing meets a serial port it has not numbered yet (this machine's own).
std::string settings_part(const QByteArray &file)
{
    // The cut relies on a [ports] section being in the file, after everything that is to be
    // compared; whatever follows its header is ignored. The result is a std::string so that a
    // failed comparison prints readable text.
    return QString::fromLatin1(file.left(file.indexOf("[ports]"))).toStdString();
}

// There is no SetUp(), because each test has to choose its settings file before the windows exist;
// it calls start() itself. Tests that loop over cases call TearDown() at the end of a pass and
// start() again in the next.
class SettingsDialog : public ::testing::Test {
protected:
    // The order matters: the file must be on disk before the windows are built, since the tests
    // expect its values in them, and Form1 is set before the station windows are created. The
    // dialog pointer is fetched anew each time and is never deleted by the fixture.
    void start(const QByteArray &file)
    {
        write_settings_file(file);
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        // A fixed answer replaces the real probe, so the start does not depend on the state of the
        // machine that runs the test.
        window->reset_keys_probe = [] { return false; };
        window->DEFAULT_VENDOR = 1;
        create_station_windows();
        window->show();
        dialog = form_settings();
    }
    // May run twice in a row: after a looping test has called it by hand, the test framework calls
    // it once more. The window pointer is then already empty, hence the check. The station windows
    // go before the main window, the reverse of the order in start().
    void TearDown() override
    {
        destroy_station_windows();
        if (window)
            window->close();
        window.reset();
        Form1 = nullptr;
        // The environment belongs to the whole process, so a simulated device left in it would
        // also turn up in the tests that follow.
        qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    }
    // The settings command as the operator gives it; `in_dialog` runs from
    // the dialog's own event loop.
    void run_settings_command(const std::function<void()> &in_dialog)
    {
        // The call is queued before the command is given, as the command returns only after the
        // dialog has closed. The function passed in therefore has to end by closing the dialog
        // with Button1 or Button2, or the test would wait here.
        QTimer::singleShot(0, dialog, in_dialog);
        window->btn_setClick();
    }
    template <typename T> T *control(const char *name) const
    {
        // Looks the control up by object name and type. A mismatch is reported with the name and
        // gives null; EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        T *c = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Gives an empty text when there is no box, so comparing with "" checks that no message was
    // shown.
    QString message_text() const { return dialog->message_box() ? dialog->message_box()->text() : QString(); }

    std::unique_ptr<TForm1> window;
    Tform_settings *dialog = nullptr;
};

} // namespace

// A round trip without any entry: the function run in the dialog only reads two lists and presses
// Button1. Any difference between the two files therefore comes from reading, showing or writing
// the settings.
TEST_F(SettingsDialog, ShowThenOkKeepsEveryFieldOfARichFileByteForByte)
{
    QByteArray file = rich_settings_file();
    // Placed and sized as the offscreen desktop leaves it: the window is cut
    // to the desktop's width, and never narrower than its least width (1024).
    file.replace("[window]\r\nleft=100\r\n", "[window]\r\nleft=0\r\n");
    file.replace("width=1100\r\n", "width=1024\r\n");
    start(file);
    QString usb_item, footswitch_item;
    run_settings_command([&] {
        usb_item = dialog->xcombobox_usb->currentText();
        footswitch_item = dialog->cb_footswitch->currentText();
        dialog->Button1->click();
    });
    EXPECT_FALSE(dialog->isVisible());
    // Devices not attached now stay chosen, marked.
    EXPECT_EQ(usb_item, "SN12345 (not present)");
    EXPECT_EQ(footswitch_item, "Joystick 1 (not present)");
    // OK wrote the file at once, and wrote it as it was read.
    const QByteArray saved = settings_file_bytes();
    EXPECT_EQ(settings_part(saved), settings_part(file));
    // The alias table is checked apart from the rest: the stored aliases must come first and in
    // order, while further lines for this machine's own ports may follow them.
    EXPECT_TRUE(saved.contains("[ports]\r\nCOM1=/dev/ttyACM0\r\nCOM3=/dev/ttyUSB7\r\n"));
    EXPECT_EQ(window->status_panel(1)->text(), "LAN (10.0.7.42:10002)");
}

// Object name and caption are compared as pairs and in page order, so a moved, renamed or added
// page shows up here.
TEST_F(SettingsDialog, EveryPageAndItsControlsCarryTheirNames)
{
    start(rich_settings_file());
    QStringList pages;
    for (int i = 0; i < dialog->AdvPageControl1->count(); ++i)
        pages << dialog->AdvPageControl1->widget(i)->objectName() + "=" + dialog->AdvPageControl1->tabText(i);
    EXPECT_EQ(pages, QStringList({"Tabsheet1=Connection", "Tabsheet2=Program settings", "Tabsheet9=Footswitch",
                                  "Tabsheet3=Visible Results", "Tabsheet4=Barcode option", "tabsheet5=Merival mode",
                                  "TabSheet6=QS-Output", "TabSheet7=Parameter File Read", "TabSheet8=Security",
                                  "Tabsheet10=External Angle Sensor", "TabSheet11=Database",
                                  "Tabsheet12=Ivrel Mode"}));
    // Within a 1024 x 600 screen with a window frame and a panel.
    EXPECT_LE(dialog->width(), 1024 - 16);
    // With the allowance for frame and panel taken off, the dialog may be at most 1008 pixels wide
    // and 540 high.
    EXPECT_LE(dialog->height(), 600 - 60);
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    dialog->show();
    EXPECT_EQ(dialog->CheckListBox5->count(), 44); // the 46-column grid without its two hidden columns
    // In this list and the next the index itself is the stored value, 0 to 200 and 0 to 50. A
    // stored 300 or 80 thus has no item of its own, which a later test uses.
    EXPECT_EQ(dialog->cb_export_cycles->count(), 201);
    EXPECT_EQ(dialog->cb_ivrel_wait->count(), 51);
    EXPECT_EQ(dialog->cb_ivrel_wait->currentText(), "2.0");
    // Port lists count from zero while port names count from one: index 4 is COM5, and index 6 is
    // stored as port 7.
    EXPECT_EQ(dialog->cb_barcode_comport->itemText(4), "COM5");
    EXPECT_EQ(dialog->cb_ivrel_port->itemText(4), "COM5 ()");
    EXPECT_EQ(dialog->cb_footswitch->itemText(0), "-");
    // Taken from the end of the list, because the number of devices listed before it depends on
    // the machine.
    EXPECT_EQ(dialog->cb_footswitch->itemText(dialog->cb_footswitch->count() - 1), "vq-RxKSW");
    EXPECT_FALSE(control<QCheckBox>("cb_max_torque")->isEnabled());
    dialog->Button2->click();
}

// OK is all or nothing. Each pass makes valid changes on other pages as well as one bad entry, and
// none of them may reach the settings in memory or the file.
TEST_F(SettingsDialog, BadEntryNamesItsFieldFocusesItAndCommitsNothing)
{
    const QByteArray file = rich_settings_file(); // connect_type=1: the LAN entries count
    start(file);
    struct Case {
        const char *edit;
        const char *text;
        const char *message_part;
    };
    // The last column is compared as the beginning of the detail text, so a case may give only the
    // field's name. The numbers lie just outside the ranges, such as 256 for 0 to 255, or 0 and
    // 65536 for 1 to 65535. "3306 " shows that a trailing blank is refused and not trimmed.
    const Case cases[] = {
        {"ed_ip1", "256", "LAN IP address, first number: 256 is outside 0 to 255."},
        {"ed_ip3", "1x", "LAN IP address, third number: \"1x\" is not a whole number."},
        {"ed_ip4", "-1", "LAN IP address, fourth number: -1 is outside 0 to 255."},
        {"ed_port", "0", "LAN port: 0 is outside 1 to 65535."},
        {"ed_port", "65536", "LAN port: 65536 is outside 1 to 65535."},
        {"ed_graph_port", "", "LAN Graph Server port: \"\" is not a whole number."},
        {"ed_results_port", "90 01", "LAN Results Server port"},
        {"ed_results_database_port", "3306 ", "Database TCP port: \"3306 \" is not a whole number."},
        {"ed_results_database_port", "70000", "Database TCP port: 70000 is outside 1 to 65535."},
        {"ed_ivrel_in_port", "abc", "Ivrel Mode UDP port"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit + std::string(" = ") + c.text);
        dialog->show();
        // Changes on pages before and after the bad entry.
        control<QCheckBox>("cb_auto_graph")->setChecked(true);
        dialog->ed_results_database_name->setText("changed");
        control<QCheckBox>("cb_ivrel")->setChecked(false);
        QLineEdit *bad = control<QLineEdit>(c.edit);
        bad->setText(c.text);
        dialog->Button1->click();

        EXPECT_TRUE(dialog->isVisible());
        // The table's message leads (it follows the language), the detail after it.
        EXPECT_TRUE(message_text().startsWith(Messages[10] + "\n" + c.message_part)) << message_text().toStdString();
        // The dialog must have turned to the page that holds the bad entry, or the operator would
        // not see the field that has the focus.
        EXPECT_TRUE(dialog->AdvPageControl1->currentWidget()->isAncestorOf(bad));
        // focusWidget() is asked of the dialog because it names the child that would get the keys
        // even if the window is not the active one.
        EXPECT_EQ(dialog->focusWidget(), bad);
        EXPECT_EQ(window->settings.auto_graph, 0);
        EXPECT_EQ(window->settings.results_database_name, "results_db");
        EXPECT_TRUE(window->settings.ivrel);
        EXPECT_EQ(settings_part(settings_file_bytes()), settings_part(file));
        // The box is closed before the next pass, so that the next message read is the one of that
        // pass. Button2 then drops the changes, and the next show() starts again from the stored
        // settings.
        dialog->message_box()->close();
        dialog->Button2->click();
    }
}

// The entries typed here, 999 and "text", would both be refused with LAN chosen. With USB chosen
// OK must still close the dialog, and the stored 10 and 4001 must stay.
TEST_F(SettingsDialog, WithUsbSelectedTheLanEntriesAreNeitherCheckedNorStored)
{
    start("[Program]\r\nversion=31100\r\n[connection]\r\nconnect_type=0\r\nip1=10\r\nport=4001\r\n");
    dialog->show();
    EXPECT_FALSE(dialog->gb_lan->isEnabled());
    EXPECT_FALSE(dialog->Button3->isEnabled());
    EXPECT_EQ(dialog->gb_lan->styleSheet(), "QGroupBox { color: red; }");
    dialog->ed_ip1->setText("999");
    dialog->ed_port->setText("text");
    dialog->Button1->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(window->settings.ip1, 10);
    EXPECT_EQ(window->settings.port, 4001);
}

// Each list has a limit on checked items, five in the first and nine in the second. Once it is
// reached, the unchecked items are disabled and only unchecking is possible.
TEST_F(SettingsDialog, VisibleItemLimitsDisableTheUncheckedItems)
{
    // The values are bit masks with one bit per item: 31 is bits 0 to 4, five items and so at the
    // limit, and 127 is bits 0 to 6, seven items and so two below it.
    start("[Program]\r\nversion=31100\r\n[options]\r\nvisible_items_main=31\r\nvisible_items_values=127\r\n");
    dialog->show();
    const auto enabled_items = [](QListWidget *box) {
        QList<int> enabled;
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->flags() & Qt::ItemIsEnabled)
                enabled << i;
        return enabled;
    };
    // Five checked in the main window's list: only those five stay enabled.
    EXPECT_EQ(enabled_items(dialog->CheckListBox1), QList<int>({0, 1, 2, 3, 4}));
    // Seven of nine in the values window's list: everything enabled.
    EXPECT_EQ(enabled_items(dialog->CheckListBox2).size(), dialog->CheckListBox2->count());
    dialog->CheckListBox2->item(10)->setCheckState(Qt::Checked);
    // The ninth checked item, 7 + 2, reaches the limit; only the count matters, not where in the
    // list the items stand.
    dialog->CheckListBox2->item(11)->setCheckState(Qt::Checked);
    EXPECT_EQ(enabled_items(dialog->CheckListBox2), QList<int>({0, 1, 2, 3, 4, 5, 6, 10, 11}));
    // Unchecking one below the limit enables all again.
    dialog->CheckListBox1->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(enabled_items(dialog->CheckListBox1).size(), dialog->CheckListBox1->count());
    dialog->CheckListBox1->item(20)->setCheckState(Qt::Checked);
    dialog->Button1->click();
    // Item 2 was unchecked and item 20 checked: 31 without bit 2 (value 4) is 27, or 0x1B, and bit
    // 20 is added.
    EXPECT_EQ(window->settings.visible_values_main, 0x1B | (1 << 20));
    // Bits 10 and 11 join the stored seven: 127 + 1024 + 2048 = 3199.
    EXPECT_EQ(window->settings.visible_values_values, 127 | (1 << 10) | (1 << 11));
}

// Covers the conversions between a control and its field: list index to port number, check mark to
// format text, item to bit. All changes are made in one opening and stored by one OK, then checked
// in memory, in the status panel and in the file.
TEST_F(SettingsDialog, ChangedControlsAreStoredInTheirFieldsForms)
{
    const QByteArray file = rich_settings_file();
    start(file);
    run_settings_command([&] {
        dialog->rg_connection->set_item_index(0);
        dialog->xcombobox_usb->setCurrentIndex(0);
        dialog->cb_export_cycles->setCurrentIndex(0);
        dialog->cb_barcode_comport->setCurrentIndex(6);
        // Index -1 means that nothing is selected. By the index plus one rule of the port lists it
        // is stored as 0.
        dialog->cb_angle_comport->setCurrentIndex(-1);
        dialog->cb_time_format->setChecked(false);
        dialog->cb_footswitch->setCurrentIndex(0);
        dialog->cb_ivrel_wait->setCurrentIndex(25);
        dialog->rg_tab_after_scan->set_item_index(0);
        dialog->ed_password->setText("  secret ");
        // A leading $ marks a hexadecimal number: CEA is 12 * 256 + 14 * 16 + 10 = 3306, a valid
        // port, so the entry is accepted.
        dialog->ed_results_database_port->setText("$CEA");
        dialog->CheckListBox5->item(0)->setCheckState(Qt::Checked);
        dialog->CheckListBox3->item(7)->setCheckState(Qt::Checked);
        control<QCheckBox>("cb_auto_graph")->setChecked(true);
        control<QCheckBox>("cb_disable_set")->setChecked(false);
        dialog->Button1->click();
    });
    EXPECT_EQ(window->settings.connect_type, ConnectType::usb);
    EXPECT_EQ(window->settings.connect_usb_serial, "*");
    EXPECT_EQ(window->status_panel(1)->text(), "USB (*)");
    EXPECT_EQ(window->settings.export_cycles, 0);
    EXPECT_EQ(window->settings.barcode_port, 7);
    EXPECT_EQ(window->settings.angle_port, 0);
    EXPECT_EQ(window->settings.date_time_format, "YYYY-MM-DD");
    EXPECT_EQ(window->settings.footswitch, "-");
    EXPECT_EQ(window->settings.ivrel_wait, 25);
    EXPECT_EQ(window->settings.tab_after_scan, 0);
    // The typed password is kept as a hash of it, which the access check takes.
    EXPECT_TRUE(access_code_matches(window->settings.param_password, "secret"));
    EXPECT_FALSE(window->settings.param_password.contains("secret"));
    EXPECT_EQ(window->settings.results_database_port, 0xCEA);
    EXPECT_TRUE(window->settings.results_visible[0]);
    // Item 7 adds its bit, 0x80, to the 15 already stored, which gives 143.
    EXPECT_EQ(window->settings.visible_torque_units, 15 | 0x80);
    EXPECT_EQ(window->settings.auto_graph, 1);
    EXPECT_EQ(window->settings.disable_set_button, 0);
    // Untouched fields keep their values, the LAN address too (USB chosen).
    EXPECT_EQ(window->settings.ip4, 42);
    EXPECT_EQ(window->settings.footswitch_mode, 2);
    // Reads the file again from disk, which shows that OK has saved the values and not only
    // changed them in memory.
    const IniFile ini(settings_file_path());
    EXPECT_EQ(ini.read_integer("barcode", "port", 0), 7);
    EXPECT_EQ(ini.read_string("options", "param_password", {}), window->settings.param_password);
    // The new password opens its level at once, without a restart.
    ASSERT_TRUE(window->enter_password("secret", false));
    EXPECT_EQ(window->supervisor, 1);
}

// Each case begins with a first opening that sets the password "old"; the case itself is carried
// out in a second opening. Blanks around a password are trimmed, so " new " opens with "new" and
// blanks alone count as nothing typed. The check box for removal wins over a typed password.
TEST_F(SettingsDialog, PasswordEntryStartsEmptyAndOnlyATypedOrRemovedPasswordReplacesTheStoredOne)
{
    struct Case {
        const char *what;
        // Null leaves the entry alone, while an empty text clears it and sets it to nothing; both
        // must keep the old password.
        const char *typed;
        bool remove;
        const char *opens; // the password that opens the level afterwards; empty: none is set
    };
    const Case cases[] = {
        {"untouched", nullptr, false, "old"},
        {"emptied, nothing typed", "", false, "old"},
        {"blanks only", "   ", false, "old"},
        {"a new one typed", " new ", false, "new"},
        {"removed", nullptr, true, ""},
        {"removed after typing", "new", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start("[Program]\r\nversion=31100\r\n[options]\r\nenable_set_password=1\r\n");
        run_settings_command([&] {
            dialog->ed_password->setText("old");
            dialog->Button1->click();
        });
        ASSERT_TRUE(access_code_matches(window->settings.param_password, "old"));
        // Starts as something the entry would not show, so the check for an empty text fails if
        // the function below never ran.
        QString shown = "?";
        run_settings_command([&] {
            shown = dialog->ed_password->text();
            if (c.typed) {
                dialog->ed_password->clear();
                dialog->ed_password->setText(c.typed);
            }
            if (c.remove)
                control<QCheckBox>("cb_clear_password")->setChecked(true);
            dialog->Button1->click();
        });
        EXPECT_EQ(shown, ""); // never the stored hash
        if (*c.opens) {
            EXPECT_TRUE(access_code_matches(window->settings.param_password, c.opens));
            EXPECT_TRUE(window->enter_password(c.opens, false));
        } else {
            EXPECT_TRUE(window->settings.param_password.isEmpty());
        }
        // Takes the windows down by hand, so that the next case starts with a new main window and
        // a new file.
        TearDown();
    }
}

// Coming back from the minimised state is not a new opening: the controls must not be filled from
// the settings again, or the operator's changes would be lost. A true opening does fill them,
// which the last two commands show by dropping a change with Button2.
TEST_F(SettingsDialog, RestoringTheMinimisedDialogKeepsWhatTheOperatorChanged)
{
    start("[Program]\r\nversion=31100\r\n");
    run_settings_command([&] {
        control<QCheckBox>("cb_auto_graph")->setChecked(true);
        dialog->ed_results_database_name->setText("typed");
        dialog->setWindowState(Qt::WindowMinimized);
        dialog->setWindowState(Qt::WindowNoState);
        EXPECT_TRUE(control<QCheckBox>("cb_auto_graph")->isChecked());
        EXPECT_EQ(dialog->ed_results_database_name->text(), "typed");
        dialog->Button1->click();
    });
    EXPECT_EQ(window->settings.auto_graph, 1);
    EXPECT_EQ(window->settings.results_database_name, "typed");
    // The next opening shows the fields again.
    run_settings_command([&] {
        EXPECT_TRUE(control<QCheckBox>("cb_auto_graph")->isChecked());
        control<QCheckBox>("cb_auto_graph")->setChecked(false);
        dialog->Button2->click();
    });
    run_settings_command([&] {
        EXPECT_TRUE(control<QCheckBox>("cb_auto_graph")->isChecked());
        dialog->Button2->click();
    });
}

TEST_F(SettingsDialog, GreyedOutIvrelPortIsNotCheckedWithUsbChosen)
{
    // Connection 0 is USB, for which the UDP port does not count; 9004 is the value that has to
    // survive the bad entry.
    start("[Program]\r\nversion=31100\r\n[ivrel]\r\nconnection=0\r\nUDPPort=9004\r\n");
    run_settings_command([&] {
        // Typed while Ethernet was chosen, then USB chosen again.
        dialog->rg_ivrel_connection->items()[1]->click();
        ASSERT_TRUE(dialog->ed_ivrel_in_port->isEnabled());
        dialog->ed_ivrel_in_port->setText("abc");
        dialog->rg_ivrel_connection->items()[0]->click();
        ASSERT_FALSE(dialog->ed_ivrel_in_port->isEnabled());
        dialog->Button1->click();
        EXPECT_EQ(message_text(), "");
        // Reached with the dialog open only if OK was refused. Closing it here lets the command
        // return, so the test reports a failure and does not hang.
        if (dialog->isVisible())
            dialog->Button2->click();
    });
    EXPECT_EQ(window->settings.ivrel_connection, 0);
    EXPECT_EQ(window->settings.ivrel_in_port, 9004);
    // With Ethernet chosen the same entry is refused.
    run_settings_command([&] {
        dialog->rg_ivrel_connection->items()[1]->click();
        dialog->ed_ivrel_in_port->setText("abc");
        dialog->Button1->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(message_text().contains("Ivrel Mode UDP port")) << message_text().toStdString();
        dialog->message_box()->close();
        dialog->Button2->click();
    });
}

// The four stored numbers lie outside what their lists offer. Two openings with OK in between show
// that the extra item is rebuilt the same way each time and that its marked text never changes the
// stored number.
TEST_F(SettingsDialog, KeptValuesNoListItemStandsForShowAsNotPresentAndOkKeepsThem)
{
    start("[Program]\r\nversion=31100\r\n[options]\r\nfootswitch_kb_item=40\r\n[barcode]\r\nport=150\r\n"
          "export_cycles=300\r\n[ivrel]\r\nwait=80\r\n");
    struct Shown {
        const char *list;
        QString current;
        int count;
    };
    const auto shown_lists = [&] {
        std::vector<Shown> out;
        for (const char *name : {"cb_barcode_comport", "cb_export_cycles", "cb_ivrel_wait", "cb_kb_output"}) {
            const QComboBox *box = control<QComboBox>(name);
            out.push_back({name, box->currentText(), box->count()});
        }
        return out;
    };
    std::vector<Shown> first, second;
    run_settings_command([&] {
        first = shown_lists();
        dialog->Button1->click();
    });
    run_settings_command([&] {
        second = shown_lists();
        dialog->Button1->click();
    });
    // In the order of the list names in shown_lists(), with which it is compared by index; the
    // size check below guards that access.
    const QString expected[] = {"COM150 (not present)", "300 (not present)", "80 (not present)", "40 (not present)"};
    ASSERT_EQ(first.size(), 4u);
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].list);
        EXPECT_EQ(first[i].current, expected[i]);
        EXPECT_EQ(second[i].current, expected[i]);
        EXPECT_EQ(second[i].count, first[i].count); // offered once, not once more each showing
    }
    EXPECT_EQ(window->settings.barcode_port, 150);
    EXPECT_EQ(window->settings.export_cycles, 300);
    EXPECT_EQ(window->settings.ivrel_wait, 80);
    EXPECT_EQ(window->settings.footswitch_kb_item, 40);
}

TEST_F(SettingsDialog, TheAttachedSensorIsListedAndChosenBySerial)
{
    QFile node(brisvane_test::test_home() + "/sensor_node");
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    // An empty file is enough as the device node. It is announced before start(), so the sensor is
    // already attached when the dialog lists the devices.
    node.close();
    brisvane_test::present_as_usb_sensor(node.fileName());
    start("[Program]\r\nversion=31100\r\n[connection]\r\nusb_serial=SIM000000001\r\n");
    dialog->show();
    ASSERT_EQ(dialog->xcombobox_usb->count(), 2);
    EXPECT_EQ(dialog->xcombobox_usb->itemText(0), "*");
    // Only the beginning is compared, because the COM number depends on the alias the port gets.
    EXPECT_TRUE(dialog->xcombobox_usb->itemText(1).startsWith("SIM000000001 (TT50,COM")) << dialog->xcombobox_usb->itemText(1).toStdString();
    EXPECT_EQ(dialog->xcombobox_usb->currentIndex(), 1);
    // Selecting away and back makes the choice a fresh one. What is stored must then be the bare
    // serial number and not the whole item text with type and port.
    dialog->xcombobox_usb->setCurrentIndex(0);
    dialog->xcombobox_usb->setCurrentIndex(1);
    dialog->Button1->click();
    EXPECT_EQ(window->settings.connect_usb_serial, "SIM000000001");
}

// Of the three files only deutsch.lan may be offered: ~old.lan is left out for its leading tilde
// and Notes.txt for its extension. The stored language Klingon has no file, so nothing is selected
// at first.
TEST_F(SettingsDialog, LanguageListOffersTheLanguageFilesInUpperCase)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    for (const char *name : {"deutsch.lan", "~old.lan", "Notes.txt"}) {
        QFile f(data + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    start("[Program]\r\nversion=31100\r\nlanguage=Klingon\r\n");
    dialog->show();
    const QComboBox *list = dialog->xcb_language;
    EXPECT_NE(list->findText("DEUTSCH"), -1);
    EXPECT_EQ(list->findText("~OLD"), -1);
    EXPECT_EQ(list->findText("NOTES"), -1);
    EXPECT_EQ(list->currentIndex(), -1);
    dialog->xcb_language->setCurrentIndex(list->findText("DEUTSCH"));
    dialog->Button1->click();
    EXPECT_EQ(window->settings.program_language, "DEUTSCH");
}

// The sensor appears between two showings of the same dialog, so the port lists must be filled at
// every showing and not just once when the dialog is created.
TEST_F(SettingsDialog, PortListsNameADeviceAttachedSinceTheDialogLastShowed)
{
    start("[Program]\r\nversion=31100\r\n");
    dialog->show();
    dialog->Button2->click();
    QFile node(brisvane_test::test_home() + "/sensor_node");
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    brisvane_test::present_as_usb_sensor(node.fileName());
    dialog->show();
    for (const QComboBox *ports : {dialog->cb_barcode_comport, dialog->cb_angle_comport, dialog->cb_ivrel_port}) {
        QStringList items;
        for (int i = 0; i < ports->count(); ++i)
            items << ports->itemText(i);
        EXPECT_FALSE(items.filter("(Brisvane Sensor)").isEmpty()) << ports->objectName().toStdString();
    }
    dialog->Button2->click();
}

// Listing MIDI devices opens a client of the MIDI system (and prints errors
// where there is none): the dialog lists them when the operator opens the
// foot switch list, or once when the stored foot switch is a MIDI device,
// and shows the same items as a listing at every showing would.
TEST_F(SettingsDialog, MidiDevicesAreListedOnlyWhenTheFootSwitchListNeedsThem)
{
    struct Case {
        const char *stored;
        int listings_after_two_showings;
        QStringList items_shown;
        const char *current;
    };
    const Case cases[] = {
        {"-", 0, {"-", "vq-RxKSW"}, "-"},
        {"vq-RxKSW", 0, {"-", "vq-RxKSW"}, "vq-RxKSW"},
        {"Pedal USB MIDI", 1, {"-", "Pedal USB MIDI", "vq-RxKSW"}, "Pedal USB MIDI"},
        {"Old Pedal", 1, {"-", "Pedal USB MIDI", "Old Pedal (not present)", "vq-RxKSW"}, "Old Pedal (not present)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        QByteArray file = rich_settings_file();
        file.replace("footswitch=Joystick 1\r\n", QByteArray("footswitch=") + c.stored + "\r\n");
        start(file);
        int listings = 0;
        QStringList attached{"Pedal USB MIDI"};
        // Takes the place of the real listing, counts the calls and returns the devices as they
        // are at that moment. It refers to variables of this loop pass, so the dialog must be gone
        // before the pass ends.
        dialog->list_midi_devices = [&] {
            ++listings;
            return attached;
        };
        const auto items = [&] {
            QStringList texts;
            for (int i = 0; i < dialog->cb_footswitch->count(); ++i)
                texts << dialog->cb_footswitch->itemText(i);
            return texts;
        };
        QStringList shown;
        QString current;
        // Two showings tell one listing from one per showing: with a stored MIDI device the count
        // must be 1 afterwards, not 2.
        for (int showing = 0; showing < 2; ++showing) {
            run_settings_command([&] {
                shown = items();
                current = dialog->cb_footswitch->currentText();
                dialog->Button2->click();
            });
        }
        EXPECT_EQ(listings, c.listings_after_two_showings);
        if (c.listings_after_two_showings == 0)
            EXPECT_EQ(shown, QStringList({"-", "vq-RxKSW"}));
        else
            EXPECT_EQ(shown, c.items_shown);
        EXPECT_EQ(current, c.current);
        // The operator opens the list: the devices attached now, the choice kept.
        attached << "Second Pedal";
        // Opening the list causes exactly one more listing, so the count goes from 0 to 1 or from
        // 1 to 2, and the pedal attached since then appears.
        run_settings_command([&] {
            dialog->cb_footswitch->showPopup();
            shown = items();
            current = dialog->cb_footswitch->currentText();
            dialog->cb_footswitch->hidePopup();
            dialog->Button1->click();
        });
        EXPECT_EQ(listings, c.listings_after_two_showings + 1);
        EXPECT_TRUE(shown.contains("Second Pedal"));
        EXPECT_TRUE(shown.contains("Pedal USB MIDI"));
        EXPECT_EQ(current, c.current);
        // For "Old Pedal" this also shows that the "(not present)" mark is display text only and
        // is not stored with the name.
        EXPECT_EQ(window->settings.footswitch, c.stored); // OK keeps the choice
        TearDown();
    }
}
