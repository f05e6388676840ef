// The "Sensor Firmware Update" command against the simulated sensor, the
// simulated boot device and vqboot as its own process.
#include "core/platform/clock.h"
#include "core/platform/ini_file.h"
#include "core/platform/station_log.h"
#include "core/settings/station_settings.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "parameters/firmware_update.h"
#include "core/settings/access_codes.h"
#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_progress.h"
#include "app/station_windows.h"

#include "boot_sim_device.h"
#include "sensor_sim.h"
#include "support/firmware_update_peers.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using brisvane_test::boot_device_record;
using brisvane_test::sensor_record;
using brisvane_test::wait_until;
using brisvane_test::write_page_file;
using namespace std::chrono_literals;

namespace {

// A stand-in boot loader: a script that ends with the given shell commands.
void write_script(const QString &path, const QByteArray &body, bool executable = true)
{
    QFile f(path);
    // ASSERT_TRUE leaves only this helper: a failed open is recorded as a fatal failure, but the
    // calling test carries on with its next statement.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The shebang line lets the script be started as a program by path, just as the real loader
    // is. Its last command gives the exit code, so "exit 3" is seen by the station as exit code 3.
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    // setPermissions replaces the whole set of owner rights, so without ExeOwner the file exists
    // but cannot be started. That is how the "not executable" case gets BootLoaderNotStarted
    // rather than NotInstalled.
    f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                : QFile::ReadOwner | QFile::WriteOwner);
}

// The station connected to a simulated sensor presented on the USB bus, with
// a program folder that holds vqboot and the page file, and a simulated boot
// device waiting for vqboot.
struct FirmwareUpdateCycle : ::testing::Test {
    // Declared first and therefore destroyed last, so the links, scripts and page file outlive
    // everything that uses them. The destructor removes the folder.
    QTemporaryDir folder;
    std::unique_ptr<sensor_sim::SensorSim> sensor;
    // Stays null except in the test where another device comes back under the same node.
    std::unique_ptr<sensor_sim::SensorSim> returned_sensor;
    std::unique_ptr<BootSimDevice> boot;
    // Built after the window, because it needs its station, but declared before it. TearDown
    // resets the window and leaves this one alone, so the station can read it until its own end.
    std::unique_ptr<brisvane_test::FastTicks> fast_ticks; // read by the window's station
    std::unique_ptr<TForm1> window;

    QString path(const char *name) const { return folder.filePath(QLatin1String(name)); }
    // A symbolic link to the simulator's pseudo terminal. The station knows just this path, so a
    // test can swap or remove the device behind it without touching the device records.
    QString sensor_node() const { return path("tt"); }

    void SetUp() override
    {
        Messages.assign_defaults();
        sensor = start_sensor("SIM000000001");
        ASSERT_TRUE(QFile::link(sensor->pty_path(), sensor_node()));
        BootSimOptions boot_options;
        boot_options.boot_link = path("boot");
        boot = std::make_unique<BootSimDevice>(boot_options);
        QString error;
        ASSERT_TRUE(boot->open(&error)) << error.toStdString();
        present_devices({sensor_record(sensor_node(), "SIM000000001"), boot_device_record(path("boot"))});

        // Linked, not copied, so the real program runs from the folder. A test that wants a script
        // here must remove the link first, or it would write through it into the built program.
        ASSERT_TRUE(QFile::link(QStringLiteral(VQBOOT_PROGRAM), path("vqboot")));
        write_page_file(path("update.vq1"));

        window = std::make_unique<TForm1>();
        // The global only borrows the window, which the fixture's unique_ptr owns. TearDown clears
        // it after the window is gone.
        Form1 = window.get();
        fast_ticks = std::make_unique<brisvane_test::FastTicks>(window->station());
        create_station_windows();
        window->program_folder = folder.path();
        window->heartbeat().start();
        // The operator has entered the service code: level 2, as after the
        // "Extended view" dialog, and kept over every reconnect.
        window->settings.service_code = hash_access_code("2222");
        ASSERT_TRUE(window->enter_password("2222", false));
        ASSERT_EQ(window->supervisor, 2);
        // The two flags get different values, so an update that hands both back alike is caught by
        // expect_station_given_back. Change them here and the expected values there together.
        window->settings.auto_graph = 1;
        window->settings.auto_results = 0;
        window->settings.connect_usb_serial = "SIM000000001";
        window->BtnConnectClick();
        // Connecting goes on after the click returns, so both conditions are needed: the cyclic
        // timer is on and the connect sequence has ended. A fatal failure here makes GoogleTest
        // skip the test body but still run TearDown.
        ASSERT_TRUE(wait_until([&] { return window->timer1_enabled && !window->link.sequence_running(); }, 60s));
    }

    void TearDown() override
    {
        // SetUp can stop at a failed assertion before the window exists, and TearDown runs even
        // then.
        if (window)
            window->BtnDisconnectClick();
        window.reset();
        Form1 = nullptr;
        destroy_station_windows();
        returned_sensor.reset();
        sensor.reset();
        boot.reset();
        // The environment belongs to the whole process, so the records would otherwise still be
        // there for the next test.
        qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    }

    std::unique_ptr<sensor_sim::SensorSim> start_sensor(const QByteArray &serial)
    {
        sensor_sim::SimOptions o;
        o.pty = true;
        o.serial = serial;
        auto sim = std::make_unique<sensor_sim::SensorSim>(o);
        QString error;
        // EXPECT, because ASSERT macros return without a value and do not compile in a function
        // that returns one. run_update has the same limit.
        EXPECT_TRUE(sim->start(&error)) << error.toStdString();
        return sim;
    }

    // Replaces the whole list, with the records separated by semicolons. A caller has to name
    // every device that should stay visible, including the one already connected.
    void present_devices(const QList<QByteArray> &records) { qputenv("BRISVANE_EXTRA_SERIAL_DEVICES", records.join(';')); }

    // The operator's command, and its end.
    FirmwareUpdate::Outcome run_update()
    {
        QAction *update = window->findChild<QAction *>("Update1");
        EXPECT_TRUE(update->isEnabled()) << "a USB sensor is connected at level 2";
        // trigger() returns while the update is still going on; the outcome is only read once
        // running() has turned false.
        update->trigger();
        EXPECT_TRUE(wait_until([&] { return !window->firmware_update().running(); }, 180s));
        return window->firmware_update().outcome();
    }

    // A hidden box may still hold the text of an earlier message, so it counts as no message.
    // Callers then compare against an empty string instead of stale text.
    QString message_shown() const { return form_messagebox->isVisible() ? form_messagebox->Label1->text() : QString(); }

    // What every ending gives back: the settings as before, no progress
    // dialog, the main window taking input again.
    void expect_station_given_back()
    {
        // These are the values SetUp gave. The update works with temporary settings of its own, so
        // each test checks them after the end, whether it went well or not.
        EXPECT_EQ(window->settings.auto_graph, 1);
        EXPECT_EQ(window->settings.auto_results, 0);
        EXPECT_EQ(window->settings.connect_usb_serial, "SIM000000001");
        EXPECT_FALSE(window->auto_errorclear);
        EXPECT_FALSE(form_progress->isVisible());
    }
};

TEST_F(FirmwareUpdateCycle, ProgramsReconnectsRestoresStoresAndReportsSuccess)
{
    // SetUp's connect has already probed the sensor, so the count is taken as a base: with n
    // probes here, one reconnect must give n + 1.
    const int probes_before = sensor->count_of("SG00");
    // The operator sees the update's bar also while the parameters go back
    // and are stored, after the connect sequence closed its own.
    bool restore_waits_seen = false;
    // Starts true and is only ever and-ed down, so it would also hold if no sample fell into the
    // restoring or storing states. restore_waits_seen rules out that empty success.
    bool bar_shown_while_restoring = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto state = window->firmware_update().state();
        if (state != FirmwareUpdate::State::Restoring && state != FirmwareUpdate::State::Storing)
            return;
        restore_waits_seen = true;
        // Visibility alone is not enough, because the connect sequence shows a bar too. The
        // maximum tells that the dialog is set up for the update.
        bar_shown_while_restoring = bar_shown_while_restoring && form_progress->isVisible() &&
                                    form_progress->Progressbar1->maximum() == FirmwareUpdate::progress_maximum;
    });
    // The timer fires only while the event loop runs, which is inside run_update's wait. It is
    // stopped before the flags are judged.
    watch.start(5);
    EXPECT_EQ(run_update(), FirmwareUpdate::Outcome::Succeeded) << message_shown().toStdString();
    watch.stop();
    // What vqboot tells its caller went to the station's log, not the terminal.
    const QByteArray log = brisvane_test::read_file(station_log_path());
    EXPECT_TRUE(log.contains(" vqboot: Automatic mode: ")) << log.toStdString();
    EXPECT_TRUE(log.contains(" vqboot: Waiting for boot device")) << log.toStdString();
    EXPECT_TRUE(restore_waits_seen);
    EXPECT_TRUE(bar_shown_while_restoring);

    // absoluteFilePath does not resolve links, so the expected program is the link in the program
    // folder and not its target.
    EXPECT_EQ(window->firmware_update().boot_loader_program(), QDir(folder.path()).absoluteFilePath("vqboot"));
    EXPECT_EQ(window->firmware_update().boot_loader_arguments(),
              QStringList({"-a", QDir(folder.path()).absoluteFilePath("update.vq1")}));
    EXPECT_EQ(boot->programs(), 3) << "the page file's three pages";
    EXPECT_FALSE(boot->in_boot_mode());
    EXPECT_EQ(sensor->count_of("SG00"), probes_before + 1) << "reconnected once";
    // Absolute counts are enough here: a connect sends neither command, as the failing cases show
    // with a sum of zero after several connects.
    EXPECT_EQ(sensor->count_of("PW"), 1);
    EXPECT_EQ(sensor->count_of("CW"), 1);
    EXPECT_EQ(message_shown(), "Update successful!");
    EXPECT_FALSE(window->timer1_enabled) << "the updated sensor is left disconnected";
    expect_station_given_back();
}

TEST_F(FirmwareUpdateCycle, ParameterFileThatCannotBeWrittenLeavesTheSensorAsItIs)
{
    // A folder where the file belongs: the sensor's values could not be kept.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A directory with the file's name makes opening it for writing fail, whatever rights the user
    // running the test has.
    ASSERT_TRUE(QDir().mkpath(QDir(documents).filePath(FirmwareUpdate::parameter_file_name)));
    const int probes_before = sensor->count_of("SG00");
    EXPECT_EQ(run_update(), FirmwareUpdate::Outcome::ParametersNotSaved);
    // The documents folder lies outside the fixture's temporary folder, so the obstacle has to be
    // removed by hand or it would stop the updates of later tests.
    QDir(QDir(documents).filePath(FirmwareUpdate::parameter_file_name)).removeRecursively();
    EXPECT_TRUE(message_shown().startsWith("Error on updating Sensor!")) << message_shown().toStdString();
    // Together with the unchanged probe count below, this shows that the update gave up before its
    // disconnect and did not merely reconnect afterwards.
    EXPECT_TRUE(window->timer1_enabled) << "still connected";
    EXPECT_EQ(boot->programs(), 0);
    EXPECT_EQ(sensor->count_of("SG00"), probes_before);
    expect_station_given_back();
}

TEST_F(FirmwareUpdateCycle, AnotherSensorComingBackGetsNothing)
{
    // The signal with false means that the boot device has left its boot mode, the moment a sensor
    // would return. Swapping earlier would disturb the part of the update before the reconnect.
    QObject::connect(boot.get(), &BootSimDevice::boot_mode_changed, [&](bool boot_mode) {
        if (boot_mode)
            return;
        returned_sensor = start_sensor("SIM000000002");
        // QFile::link does not overwrite an existing name, so the old link goes first. The device
        // record still names SIM000000001; the other serial comes from the device that answers
        // behind the node.
        QFile::remove(sensor_node());
        QFile::link(returned_sensor->pty_path(), sensor_node());
    });
    EXPECT_EQ(run_update(), FirmwareUpdate::Outcome::DifferentSensor);
    ASSERT_TRUE(returned_sensor);
    EXPECT_EQ(returned_sensor->count_of("SG00"), 1) << "it was connected and identified";
    // Neither the restoring nor the storing commands may reach a sensor whose values were not the
    // ones saved. One probe and no write means it was identified and then left alone.
    for (const char *write : {"PS", "CS", "PW", "CW"})
        EXPECT_EQ(returned_sensor->count_of(write), 0) << write;
    EXPECT_TRUE(message_shown().startsWith("Error on updating Sensor!"));
    EXPECT_TRUE(message_shown().contains("SIM000000002"));
    EXPECT_FALSE(window->timer1_enabled);
    expect_station_given_back();
}

// The sensor is back on the bus but its port does not open: the reconnect
// learns the connect's outcome from the station and ends the update with the
// connect error instead of taking a link that never came up for one.
TEST_F(FirmwareUpdateCycle, ReconnectThatFailsEndsTheUpdateWithTheConnectError)
{
    QObject::connect(boot.get(), &BootSimDevice::boot_mode_changed, [&](bool boot_mode) {
        if (boot_mode)
            return;
        QFile::remove(sensor_node());
        // The path exists, so the sensor seems to be back, yet a directory cannot be opened as a
        // serial port. This separates a failed connect from a sensor that never returned.
        QDir().mkpath(sensor_node()); // a directory where the device should be
    });
    const int probes_before = sensor->count_of("SG00");
    EXPECT_EQ(run_update(), FirmwareUpdate::Outcome::ConnectFailed);
    // Programming had finished; only the reconnect failed. The outcome therefore cannot come from
    // the boot loader.
    EXPECT_EQ(boot->programs(), 3);
    EXPECT_EQ(sensor->count_of("SG00"), probes_before) << "nothing to probe";
    EXPECT_EQ(sensor->count_of("PW") + sensor->count_of("CW"), 0);
    EXPECT_TRUE(message_shown().startsWith("Error on updating Sensor!")) << message_shown().toStdString();
    EXPECT_FALSE(window->timer1_enabled);
    EXPECT_FALSE(window->station().connecting());
    expect_station_given_back();
}

// A close while vqboot programs must neither kill it nor store the update's
// temporary settings: the operator's close is refused with a request to
// wait, a stop request (SIGTERM) closes the station after the update.
struct CloseDuringUpdate : FirmwareUpdateCycle, ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringUpdate, WhileTheBootLoaderProgramsWaitsForTheUpdate)
{
    const bool stop_request = GetParam();
    window->findChild<QAction *>("Update1")->trigger();
    // Waits for the state in which vqboot is really running, so the close falls into the
    // programming and not into the steps before it.
    ASSERT_TRUE(wait_until(
        [&] { return window->firmware_update().state() == FirmwareUpdate::State::BootLoaderRunning; }, 60s));
    // The station read its settings at start-up, so a close stores them.
    window->settings_restored = true;
    // This flag is the only difference between the two kinds of close: set, the close is
    // remembered until the update ends; clear, it is refused with a message.
    window->quiet_close = stop_request;
    window->close();
    EXPECT_TRUE(window->firmware_update().running());
    // Storing now would write the update's temporary settings to the file in place of the
    // operator's own.
    EXPECT_EQ(window->settings_stores(), 0);
    if (!stop_request) {
        auto *box = window->findChild<QWidget *>("update_running_message");
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        box->close();
    }
    ASSERT_TRUE(wait_until([&] { return !window->firmware_update().running(); }, 180s));
    EXPECT_EQ(window->firmware_update().outcome(), FirmwareUpdate::Outcome::Succeeded) << message_shown().toStdString();
    EXPECT_EQ(boot->programs(), 3) << "vqboot programmed every page";
    expect_station_given_back();
    if (!stop_request) {
        // Gives a close that was wrongly put off the chance to run, so that the count of zero
        // below means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->settings_stores(), 0) << "the operator's close was refused";
        return;
    }
    ASSERT_TRUE(wait_until([&] { return window->settings_stores() == 1; }, 10s)) << "closed after the update";
    const IniFile ini(settings_file_path());
    // The default of -1 differs from the expected 1, so a missing entry fails the test. Reading
    // the file shows that the restored settings were stored, not the temporary ones.
    EXPECT_EQ(ini.read_integer("options", "auto_graph", -1), 1);
    EXPECT_EQ(ini.read_string("connection", "usb_serial", {}), "SIM000000001");
}

// Bool() gives false and then true, which the name function turns into OperatorsClose and
// StopRequest.
INSTANTIATE_TEST_SUITE_P(OperatorOrStopRequest, CloseDuringUpdate, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &close) { return close.param ? "StopRequest" : "OperatorsClose"; });

TEST_F(FirmwareUpdateCycle, FailingOrMissingBootLoaderRestoresNothing)
{
    struct Case {
        const char *name;
        QByteArray script; // empty: no boot loader at all
        bool executable;
        bool page_file;
        FirmwareUpdate::Outcome outcome;
        const char *message;
        bool stays_connected; // refused before the disconnect
    };
    using O = FirmwareUpdate::Outcome;
    // The rows share one station and run in order. "kill -SEGV $$" makes the shell end itself by a
    // signal, which is reported as a crash and not as an exit code.
    const Case cases[] = {
        {"programming failed", "exit 1", true, true, O::BootLoaderFailed, "exit code 1: programming failed", false},
        {"no boot device", "exit 2", true, true, O::BootLoaderFailed, "exit code 2: no boot device found", false},
        {"page file refused", "exit 3", true, true, O::BootLoaderFailed, "exit code 3: page file refused", false},
        {"cancelled", "exit 4", true, true, O::BootLoaderFailed, "exit code 4: cancelled", false},
        {"crash", "kill -SEGV $$", true, true, O::BootLoaderCrashed, "vqboot crashed", false},
        {"not executable", "exit 0", false, true, O::BootLoaderNotStarted, "vqboot could not be started", false},
        {"no boot loader", "", true, true, O::NotInstalled, "vqboot is missing", true},
        {"no page file", "exit 0", true, false, O::NotInstalled, "update.vq1 is missing", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before write_script: in the first round vqboot is a link to the real program,
        // and opening it for writing would overwrite that program.
        QFile::remove(path("vqboot"));
        if (!c.script.isEmpty())
            write_script(path("vqboot"), c.script, c.executable);
        if (!c.page_file)
            QFile::remove(path("update.vq1"));
        else if (!QFile::exists(path("update.vq1")))
            write_page_file(path("update.vq1"));

        // A case that got past the disconnect leaves the station disconnected, so the next one
        // connects again; a refused case leaves the link up and skips this.
        if (!window->timer1_enabled) {
            window->BtnConnectClick();
            ASSERT_TRUE(wait_until([&] { return window->timer1_enabled && !window->link.sequence_running(); }, 60s));
        }
        // Taken after the possible reconnect above, which probes the sensor itself. Taken earlier,
        // that probe would look like one made by the update.
        const int probes_before = sensor->count_of("SG00");
        EXPECT_EQ(run_update(), c.outcome);
        EXPECT_TRUE(message_shown().startsWith("Error on updating Sensor!")) << message_shown().toStdString();
        EXPECT_TRUE(message_shown().contains(c.message)) << message_shown().toStdString();
        EXPECT_EQ(window->timer1_enabled, c.stays_connected);
        EXPECT_EQ(sensor->count_of("SG00"), probes_before) << "no reconnect";
        EXPECT_EQ(sensor->count_of("PW") + sensor->count_of("CW"), 0);
        EXPECT_EQ(boot->programs(), 0);
        expect_station_given_back();
        // Closes the box, so the next case cannot pass on this one's message.
        form_messagebox->Button1Click();
    }
}

TEST_F(FirmwareUpdateCycle, SensorNotBackWithinFiveMinutesIsAnError)
{
    // A boot loader that ends well but leaves the sensor in its boot mode.
    QFile::remove(path("vqboot"));
    // Removing the node makes the sensor stay away although the loader reports success with exit
    // code 0, so the update goes on to wait for it.
    write_script(path("vqboot"), "rm -f '" + sensor_node().toLocal8Bit() + "'\nexit 0");
    ManualClock clock;
    // From here the update's waiting follows this clock, which moves only by advance(), so five
    // minutes pass without real waiting.
    window->firmware_update().set_clock(clock);
    window->findChild<QAction *>("Update1")->trigger();
    ASSERT_TRUE(wait_until([&] { return window->firmware_update().state() == FirmwareUpdate::State::WaitingForSensor; }, 30s));
    const int progress_before = window->firmware_update().progress();
    clock.advance(FirmwareUpdate::listing_interval_ms);
    ASSERT_TRUE(wait_until([&] { return window->firmware_update().progress() > progress_before; }, 30s))
        << "every listing moves the progress";
    EXPECT_TRUE(window->firmware_update().running());
    // One listing interval has already passed, so the clock now stands beyond the limit counted
    // from the start of the wait.
    clock.advance(FirmwareUpdate::sensor_return_limit_ms);
    ASSERT_TRUE(wait_until([&] { return !window->firmware_update().running(); }, 30s));
    EXPECT_EQ(window->firmware_update().outcome(), FirmwareUpdate::Outcome::NoSensorReturned);
    EXPECT_TRUE(message_shown().startsWith("Error on updating Sensor!"));
    EXPECT_TRUE(message_shown().contains("5 minutes"));
    expect_station_given_back();
}

TEST_F(FirmwareUpdateCycle, SecondSensorOnTheBusRefusesTheUpdate)
{
    // Replaces SetUp's records, so the connected sensor is named again. The second record borrows
    // the page file's path as its node; no second simulator stands behind it.
    present_devices({sensor_record(sensor_node(), "SIM000000001"), sensor_record(path("update.vq1"), "SIM000000009"),
                     boot_device_record(path("boot"))});
    EXPECT_EQ(run_update(), FirmwareUpdate::Outcome::MoreThanOneSensor);
    EXPECT_EQ(message_shown(), "More than 1 Sensor found! Only 1 Sensor must be attached while updating!");
    EXPECT_TRUE(window->timer1_enabled) << "the sensor stays connected";
    EXPECT_TRUE(window->firmware_update().boot_loader_program().isEmpty()) << "no boot loader started";
    expect_station_given_back();
}

TEST(FirmwareUpdate, PageFileFollowsTheSensorVariantEconomyFirst)
{
    // The first flag wins over the second: with both set the economy file is chosen, not
    // update.vq2. Only with both clear does update.vq1 remain.
    EXPECT_EQ(FirmwareUpdate::page_file_for(true, true), "update_economy.vq1");
    EXPECT_EQ(FirmwareUpdate::page_file_for(false, true), "update.vq2");
    EXPECT_EQ(FirmwareUpdate::page_file_for(false, false), "update.vq1");
}

} // namespace
