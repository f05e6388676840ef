/*
 * Runs the main window against a real settings file: a test writes the file, starts the window,
 * looks at its settings and status text, closes it and reads the file back through IniFile. The
 * close is what stores the settings, so changes made in between live in memory until then. The
 * fixture removes the file before each test and clears the global Form1 afterwards, since the
 * tests share both.
 */
#include "core/platform/com_port_aliases.h"
#include "core/platform/ini_file.h"
#include "core/settings/station_settings.h"
#include "app/main_window.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// QFile creates no folders, so the parent is made first. ASSERT_TRUE can only stand in a function
// that returns void.
void write_settings_file(const QByteArray &bytes)
{
    const QString file = settings_file_path();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class SettingsMainWindow : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(settings_file_path()); }
    // Closes a window that the test left open, then clears Form1 so that the next test does not
    // meet a pointer to a destroyed window. Whatever this close writes is removed by the next
    // SetUp().
    void TearDown() override
    {
        if (window) {
            window->close();
            window.reset();
        }
        Form1 = nullptr;
    }
    // Form1 and the key probe are set before show(), because the tests expect the settings to be
    // in place as soon as this returns. The default probe reports no reset keys, which keeps the
    // result independent of the keyboard.
    void start(std::function<bool()> reset_keys = [] { return false; })
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->reset_keys_probe = std::move(reset_keys);
        window->DEFAULT_VENDOR = 1;
        window->show();
    }
    // For tests that check the file after the close. It leaves window empty, so TearDown() does
    // not close a second time.
    void close_window()
    {
        window->close();
        window.reset();
        Form1 = nullptr;
    }
    std::unique_ptr<TForm1> window;
};

} // namespace

TEST_F(SettingsMainWindow, TheStationHoldsTheMainWindowsSettings)
{
    start();
    TForm1 *form = Form1;
    form->settings.connect_type = ConnectType::lan;
    form->settings.auto_connect = 0;
    StationSettings &settings = form->station().settings();
    // Comparing addresses shows that there is one settings object, not a copy that would have to
    // be kept in step.
    EXPECT_EQ(&settings, &form->settings);
    EXPECT_EQ(settings.connect_type, ConnectType::lan);
}

TEST_F(SettingsMainWindow, CloseWritesWhatStartReadAndTheWindowPlacement)
{
    write_settings_file("[Program]\r\nversion=31100\r\nlanguage=English\r\nunit_selected=6\r\n"
                        "[connection]\r\nconnect_type=1\r\nip1=10\r\nip2=1\r\nip3=2\r\nip4=3\r\nport=4001\r\n"
                        "[Security]\r\nallow_supervisor=1\r\n"
                        "[window]\r\nleft=0\r\ntop=20\r\nwidth=1024\r\nheight=500\r\nstate=0\r\n");
    start();
    EXPECT_EQ(window->settings.unit_selected, 6);
    // The text is put together from five keys, ip1 to ip4 and port.
    EXPECT_EQ(window->status_panel(1)->text(), "LAN (10.1.2.3:4001)");
    EXPECT_EQ(window->pos(), QPoint(0, 20));
    EXPECT_EQ(window->size(), QSize(1024, 500));

    // These changes are made in memory only; the values read below can reach the file through the
    // close alone.
    window->settings.unit_selected = 2;
    window->settings.connect_usb_serial = "S-77";
    window->move(0, 40);
    close_window();

    const IniFile ini(settings_file_path());
    EXPECT_EQ(ini.read_integer("Program", "unit_selected", 0), 2);
    EXPECT_EQ(ini.read_string("connection", "usb_serial", {}), "S-77");
    // Not touched by this test, so the close must keep what the file held.
    EXPECT_EQ(ini.read_integer("Security", "allow_supervisor", 0), 1);
    EXPECT_EQ(ini.read_integer("window", "top", -1), 40);
    EXPECT_EQ(ini.read_integer("window", "width", -1), 1024);
    EXPECT_EQ(ini.read_integer("window", "state", -1), 0);
    EXPECT_EQ(ini.read_integer("Program", "version", 0), 31100);
}

// The normal bounds kept while maximised are checked with the real program on
// a desktop wider than the window's minimum (settings_shutdown_test).
TEST_F(SettingsMainWindow, PortBeyondTheRangeIsNamedAndTheDefaultUsed)
{
    write_settings_file("[Program]\r\nversion=31100\r\nlanguage=English\r\n"
                        "[connection]\r\nconnect_type=1\r\nport=70000\r\n");
    start();
    // 70000 lies above 65535, the highest TCP port. Only the port falls back to its default;
    // connect_type=1 from the same section still applies, as the LAN text shows.
    EXPECT_EQ(window->settings.port, 10001);
    EXPECT_EQ(window->status_panel(1)->text(), "LAN (192.168.1.250:10001)");
    auto *box = window->findChild<QMessageBox *>("settings_rejected_message");
    ASSERT_NE(box, nullptr);
    // A modal box would hold up the start until someone answered it.
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->text().contains("port=70000")) << box->text().toStdString();
}

TEST_F(SettingsMainWindow, StoredMaximisedStateMaximisesOnceTheLoopRuns)
{
    // The value 2 stands for maximised here, and the close has to write it again.
    write_settings_file("[Program]\r\nversion=31100\r\n[window]\r\nleft=0\r\ntop=10\r\nwidth=1024\r\nheight=520\r\nstate=2\r\n");
    start();
    EXPECT_FALSE(window->isMaximized()); // the request is posted, not run inside the start-up
    EXPECT_TRUE(brisvane_test::wait_until([&] { return window->isMaximized(); }, 30000ms));
    close_window();
    const IniFile ini(settings_file_path());
    EXPECT_EQ(ini.read_integer("window", "state", -1), 2);
}

TEST_F(SettingsMainWindow, ResetKeysAtStartGiveDefaultsThatTheCloseWrites)
{
    write_settings_file("[Program]\r\nversion=31100\r\nlanguage=English\r\nunit_selected=6\r\n"
                        "[connection]\r\nconnect_type=1\r\nusb_serial=X\r\nport=4001\r\nlan_graph=1\r\n"
                        "[Security]\r\nallow_supervisor=1\r\n");
    // With the probe answering true, defaults replace what the file says: connect_type goes from 1
    // to usb and unit_selected from 6 to 3.
    start([] { return true; });
    EXPECT_EQ(window->settings.connect_type, ConnectType::usb);
    EXPECT_EQ(window->settings.unit_selected, 3);
    EXPECT_EQ(window->settings.allow_supervisor_code, 0);
    EXPECT_EQ(window->settings.connect_lan_graph, 1);
    EXPECT_EQ(window->status_panel(1)->text(), "USB (*)");
    // Nothing is written before the close.
    EXPECT_EQ(IniFile(settings_file_path()).read_integer("connection", "connect_type", -1), 1);
    close_window();
    const IniFile ini(settings_file_path());
    EXPECT_EQ(ini.read_integer("connection", "connect_type", -1), 0);
    EXPECT_EQ(ini.read_string("connection", "usb_serial", {}), "*");
    EXPECT_EQ(ini.read_integer("connection", "port", -1), 10001);
    // Still 1, although the window held 0 for allow_supervisor_code after the reset: the close
    // leaves this key as it was.
    EXPECT_EQ(ini.read_integer("Security", "allow_supervisor", 0), 1);
}

TEST_F(SettingsMainWindow, CloseBeforeTheSettingsWereReadWritesNothing)
{
    write_settings_file("[Program]\r\nversion=31100\r\nunit_selected=6\r\n");
    // Built but not shown, and kept apart from the fixture's window. Both close() and a direct
    // FormClose() must leave the file byte for byte as it was; writing here would replace the
    // user's settings with values that were never loaded.
    TForm1 never_shown;
    never_shown.close();
    never_shown.FormClose();
    EXPECT_EQ(brisvane_test::read_file(settings_file_path()), QByteArray("[Program]\r\nversion=31100\r\nunit_selected=6\r\n"));
}

TEST_F(SettingsMainWindow, ComPortNumbersAreWrittenWithTheRestAtClose)
{
    start();
    ComPortAliases &table = ComPortAliases::station();
    // Detached, the table saves nothing by itself: only the close can write it.
    table.attach_file(QString());
    // The table is shared by the whole process, so entries from earlier tests are dropped first.
    table.clear();
    table.assign(12, "/dev/ttyUSB12");
    EXPECT_FALSE(IniFile(settings_file_path()).value_exists("ports", "COM12"));
    close_window();
    // Attached again only after the close, so the entry read below was written by the window and
    // not by the table.
    table.attach_file(settings_file_path());
    EXPECT_EQ(IniFile(settings_file_path()).read_string("ports", "COM12", {}), "/dev/ttyUSB12");
}

TEST_F(SettingsMainWindow, SettingsFileIsOwnerOnly)
{
    start();
    close_window();
    // No file exists at the start, so the close creates it. The mask picks out the group and other
    // bits, and none of them may be set.
    EXPECT_EQ(QFile::permissions(settings_file_path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                          QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
}
