/*
 * Drives a real BootWindow by command lines and clicks and checks its controls, status text and
 * exit code. open_window puts the window on the fixture's ProgrammingRun, swaps the file chooser
 * and error box for recorders, then shows it and processes events so that an automatic start can
 * happen. Tests with an automatic start must therefore prepare `devices`, `chooser_answer` and
 * their files before that call. One test programs a simulated device; the others end in a cancel,
 * a refusal or no run at all.
 */
#include "boot_sim_device.h"
#include "core/boot_clock.h"
#include "support/caption_fit.h"
#include "support/test_support.h"
#include "ui/boot_window.h"
#include "vqboot_test_support.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vqboot_test;
using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

class VqbootWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SteadyBootClock clock;
    QString devices;
    // The lambda reads `devices` at each call, so a test may fill it after the run was built.
    // `window` is declared later and so destroyed first, while the run it works on still exists.
    ProgrammingRun run{clock, [this] { return parse_extra_serial_devices(devices); }, built_in_usb_vendor_id()};
    std::unique_ptr<BootWindow> window;
    QStringList chooser_presets;
    QString chooser_answer;
    QStringList error_messages;

    void open_window(const BootCommandLine &command_line)
    {
        // Chooser and error box are replaced before the window is shown: an automatic start may
        // ask for a file at once, and a real dialog would block the test.
        window = std::make_unique<BootWindow>(command_line, run);
        window->set_file_chooser([this](QWidget *, const QString &preset) {
            chooser_presets.append(preset);
            return chooser_answer;
        });
        window->set_error_box([this](QWidget *, const QString &message) { error_messages.append(message); });
        window->show();
        QCoreApplication::processEvents(); // WM_AFTER_SHOW
    }

    // Gives null when no child has both this name and this type; most callers dereference the
    // result directly, so a renamed control crashes the test.
    template <typename T> T *control(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    QString status() { return control<QLabel>("Label1")->text(); }
};

} // namespace

TEST_F(VqbootWindow, ControlsCarryTheirNamesAndTexts)
{
    open_window({});
    EXPECT_EQ(window->objectName(), "Form1");
    EXPECT_EQ(window->windowTitle(), "Bootloader V4.31");
    EXPECT_EQ(control<QLabel>("Label3")->text(), "Bootloader Version 4.31");
    EXPECT_EQ(control<QLabel>("Label2")->text(), "Bootloader Version:");
    EXPECT_EQ(control<QLabel>("label_version")->text(), "");
    EXPECT_EQ(control<QCheckBox>("CheckBox1")->text(), "Through Controller");
    EXPECT_EQ(control<QPushButton>("Button1")->text(), "Program");
    EXPECT_EQ(control<QPushButton>("Button2")->text(), "Exit");
    EXPECT_EQ(control<QProgressBar>("ProgressBar1")->maximum(), 100);
    EXPECT_NE(control<QWidget>("Panel1"), nullptr);
    EXPECT_NE(control<QWidget>("GroupBox1"), nullptr);
    EXPECT_NE(control<QWidget>("Image1"), nullptr);
    EXPECT_EQ(control<QWidget>("Memo1")->geometry(), QRect(8, 353, 673, 249));
}

TEST_F(VqbootWindow, NoArgumentsGiveManualModeWithoutLogPane)
{
    open_window({});
    EXPECT_EQ(window->height(), BootWindow::client_height);
    EXPECT_FALSE(control<QWidget>("Memo1")->isVisible());
    EXPECT_TRUE(chooser_presets.isEmpty()) << "no automatic start";
    EXPECT_FALSE(run.running());
    window->close();
    EXPECT_EQ(window->exit_code(), BootExitCode::Success) << "a plain manual session closed without programming";
}

TEST_F(VqbootWindow, DebugSwitchShowsTheLogPane)
{
    BootCommandLine c;
    c.debug_mode = true;
    open_window(c);
    EXPECT_EQ(window->height(), BootWindow::client_height_with_log);
    EXPECT_TRUE(control<QWidget>("Memo1")->isVisible());
}

TEST_F(VqbootWindow, ThroughControllerSwitchTicksTheBox)
{
    BootCommandLine c;
    c.through_controller = true;
    open_window(c);
    EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_TRUE(run.passthrough());
    // Unticking must reach the run as well, not only the value set at the start.
    control<QCheckBox>("CheckBox1")->setChecked(false);
    EXPECT_FALSE(run.passthrough());
}

TEST_F(VqbootWindow, ManualDialogCancelShowsCancelledAndKeepsSuccess)
{
    open_window({});
    chooser_answer.clear();
    control<QPushButton>("Button1")->click();
    // One entry with an empty text: the chooser opened once, without a preset.
    EXPECT_EQ(chooser_presets, QStringList({QString()}));
    EXPECT_EQ(status(), "Cancelled");
    EXPECT_TRUE(control<QPushButton>("Button1")->isEnabled());
    EXPECT_EQ(window->exit_code(), BootExitCode::Success);
}

// With `autostart` but no `autoprogram` the chooser still opens, holding the given name.
// `chooser_answer` is empty by default, which counts as a cancel; as an update was requested, the
// exit code is Cancelled here, where the manual session keeps Success.
TEST_F(VqbootWindow, PrefilledModeShowsTheFileAndACancelIsNoSuccess)
{
    BootCommandLine c;
    c.autostart = true;
    c.update_requested = true;
    c.autoprogram_filename = "update.vq1";
    open_window(c);
    EXPECT_EQ(chooser_presets, QStringList({"update.vq1"}));
    EXPECT_EQ(status(), "Cancelled");
    EXPECT_EQ(window->exit_code(), BootExitCode::Cancelled);
}

TEST_F(VqbootWindow, RefusedPageFileShowsTheErrorBoxAndEndsWithItsCode)
{
    BootCommandLine c;
    c.autostart = c.autoprogram = c.update_requested = true;
    c.autoprogram_filename = write_text_file(dir.path(), "empty.vq1", "no records here\n");
    open_window(c);
    // An assertion that ends the test, as the next line reads the first message.
    ASSERT_EQ(error_messages.size(), 1);
    EXPECT_TRUE(error_messages[0].contains("holds no page records"));
    EXPECT_TRUE(control<QPushButton>("Button1")->isEnabled());
    EXPECT_FALSE(run.running());
    EXPECT_EQ(window->exit_code(), BootExitCode::PageFileRefused);
}

// Nothing starts here, so the exit code comes from the command line's flags alone.
TEST_F(VqbootWindow, MissingNamedFileEndsAsRefusedUnlessARunFollows)
{
    BootCommandLine c;
    c.update_requested = c.named_file_missing = true;
    open_window(c);
    EXPECT_FALSE(run.running());
    EXPECT_EQ(window->exit_code(), BootExitCode::PageFileRefused);
}

TEST_F(VqbootWindow, AutomaticRunProgramsAndClosesWithSuccess)
{
    // Both links lie in the temporary folder, and the device listing names them under the two
    // product IDs, so the run can find the simulator in either state. The simulator must be open
    // before the window starts the run.
    BootSimOptions o;
    o.boot_link = dir.filePath("boot");
    o.normal_link = dir.filePath("tt");
    BootSimDevice sim(o);
    ASSERT_TRUE(sim.open());
    devices = device_record(o.boot_link, usb_product::boot_device) + ";" + device_record(o.normal_link, usb_product::tt_sensor);
    BootCommandLine c;
    c.autostart = c.autoprogram = c.update_requested = c.debug_mode = true;
    // Three records, so three programmed pages are expected below, while the erases cover pages 64
    // to 1023, which makes 960.
    c.autoprogram_filename = write_page_file(dir.path(), "x.vq1", {64, 65, 1023});
    open_window(c);
    // Under a loaded or instrumented build the 960 erases with every frame logged take a while.
    ASSERT_TRUE(wait_until([&] { return !window->isVisible(); }, 120s));
    // The window has closed itself but the fixture still owns it, so its labels and log can be
    // read.
    EXPECT_EQ(window->exit_code(), BootExitCode::Success);
    EXPECT_EQ(control<QLabel>("label_version")->text(), "V0412");
    EXPECT_EQ(status(), "Programming successful");
    EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 100);
    EXPECT_EQ(sim.programs(), 3);
    const QString log = control<QPlainTextEdit>("Memo1")->toPlainText();
    EXPECT_TRUE(log.contains("Opened " + o.boot_link));
    EXPECT_TRUE(log.contains("Sent OK"));
    EXPECT_TRUE(log.contains("Received: "));
    EXPECT_TRUE(log.contains("Closing Port"));
}

TEST_F(VqbootWindow, ClosingTheWindowCancelsTheWait)
{
    // `devices` stays empty, so no boot device turns up and the run remains in its waiting state
    // until the window is closed.
    BootCommandLine c;
    c.autostart = c.autoprogram = c.update_requested = true;
    c.autoprogram_filename = write_page_file(dir.path(), "x.vq1", {64});
    open_window(c);
    ASSERT_TRUE(wait_until([&] { return status().startsWith("Waiting for boot device"); }, 30s));
    EXPECT_FALSE(control<QPushButton>("Button1")->isEnabled());
    window->close();
    // Checked without processing events in between: the run has to be over when close() returns.
    EXPECT_FALSE(run.running());
    EXPECT_EQ(window->exit_code(), BootExitCode::Cancelled);
}

TEST_F(VqbootWindow, EveryCaptionFitsItsControl)
{
    for (const bool log : {false, true}) {
        BootCommandLine with_log;
        with_log.debug_mode = log;
        // In the second round the new window is built before the assignment destroys the old one,
        // so for a moment both exist on the same run. The first is closed by then.
        open_window(with_log);
        const QStringList clipped = brisvane_test::clipped_captions(window.get());
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
        window->close();
    }
}
