// A close by the operator or a stop request (SIGTERM) during each long action
// of the station, against the simulated peers: every action comes to a
// defined end within its limit, vqboot is never stopped while it programs,
// the settings are stored at most once, and the settings file then holds the
// operator's values, never a temporary one.
#include "core/platform/clock.h"
#include "core/platform/ini_file.h"
#include "core/settings/station_settings.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/ui/radio_group.h"
#include "core/settings/access_codes.h"
#include "parameters/firmware_update.h"
#include "parameters/lan_discovery.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"

#include "boot_sim_device.h"
#include "sensor_sim.h"
#include "support/mariadb_server.h"
#include "support/silent_tcp_listener.h"
#include "support/simulated_usb_sensor.h"
#include "support/firmware_update_peers.h"
#include "support/loopback_lan.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <functional>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

enum class Action {
    serial_handshake,
    lan_connect,
    identification,
    parameter_load,
    offset,
    firmware_update,
    discovery,
    database_test,
};

struct Row {
    const char *name;
    Action action;
    bool stop_request; // SIGTERM's path: no operator at the screen
};

// lan_connect, discovery and database_test appear with a stop request only; the other five actions
// appear with both kinds of close.
const Row rows[] = {
    {"SerialHandshake_OperatorsClose", Action::serial_handshake, false},
    {"SerialHandshake_StopRequest", Action::serial_handshake, true},
    {"LanConnect_StopRequest", Action::lan_connect, true},
    {"Identification_OperatorsClose", Action::identification, false},
    {"Identification_StopRequest", Action::identification, true},
    {"ParameterLoad_OperatorsClose", Action::parameter_load, false},
    {"ParameterLoad_StopRequest", Action::parameter_load, true},
    {"Offset_OperatorsClose", Action::offset, false},
    {"Offset_StopRequest", Action::offset, true},
    {"FirmwareUpdate_OperatorsClose", Action::firmware_update, false},
    {"FirmwareUpdate_StopRequest", Action::firmware_update, true},
    {"Discovery_StopRequest", Action::discovery, true},
    {"DatabaseTest_StopRequest", Action::database_test, true},
};

// googletest finds this by argument-dependent lookup, so it has to stay in Row's namespace;
// without it a failing row is printed as raw bytes.
void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

// Fixture for one row: start_action creates the peer, opens the station and leaves the action
// running, the test body closes the window, and TearDown takes everything down again. Helpers with
// ASSERT_ checks return void and leave only themselves on a failure, so callers check
// HasFatalFailure() before going on.
class CloseTable : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        Messages.assign_defaults();
        // A settings file left by an earlier row could satisfy the value checks at the end of the
        // test without any store by this one.
        QFile::remove(settings_file_path());
    }

    void TearDown() override
    {
        // The window is null when start_action failed before open_station, for example when the
        // simulator did not start.
        if (window)
            window->BtnDisconnectClick();
        // The secondary windows go first, while the main window and Form1 still exist; the
        // simulated peers follow after the window that talks to them.
        destroy_station_windows();
        window.reset();
        Form1 = nullptr;
        sim.reset();
        boot.reset();
        database.reset();
        // The environment belongs to the whole process, so the device records of a firmware row
        // would otherwise be seen by the rows run after it.
        qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    }

    void start_sim(sensor_sim::SimOptions o)
    {
        o.pty = true;
        sim = std::make_unique<sensor_sim::SensorSim>(o);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
    }

    // The station as after start-up, holding the operator's settings; a
    // ManualClock where the action waits on the clock.
    void open_station(bool manual_clock)
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->reset_keys_probe = [] { return false; };
        fast_ticks = std::make_unique<brisvane_test::FastTicks>(window->station());
        // With the manual clock, time stands still unless the test advances it, so a timeout
        // counted on it cannot end the action before the close does.
        if (manual_clock)
            window->station().set_clock(clock);
        create_station_windows();
        window->show();
        window->heartbeat().start();
        window->settings_restored = true;
        window->settings.auto_graph = 1;
        window->settings.auto_results = 1;
        window->settings.connect_type = ConnectType::usb;
        window->settings.connect_usb_serial = "SIM000000001";
    }

    // Clicks connect and waits until timer2 is on, the command sequence has ended and nothing is
    // pending after connecting. Asking for one of the three alone could let the next action start
    // while the connect still has work queued.
    void connect_and_wait_identified()
    {
        window->BtnConnectClick();
        ASSERT_TRUE(wait_until(
            [&] {
                return window->timer2_enabled && !window->link.sequence_running() && !window->after_connecting_pending();
            },
            60s));
    }

    // Starts the row's action; returns with it running. `ended` tells
    // whether it has ended (or, for the firmware update, run to its end).
    void start_action(Action action)
    {
        switch (action) {
        case Action::serial_handshake: {
            sensor_sim::SimOptions o;
            // The simulator takes the command and does not answer, which keeps the station in the
            // handshake: with the clock standing, the close is left to end it.
            o.silent = true;
            start_sim(o);
            ASSERT_FALSE(HasFatalFailure());
            brisvane_test::present_as_usb_sensor(sim->pty_path());
            open_station(true);
            window->BtnConnectClick();
            ASSERT_EQ(window->station().connect_step(), Station::ConnectStep::serial_handshake);
            ASSERT_TRUE(wait_until([&] { return sim->count_of("SG00") == 1; }, 30s));
            ended = [&] { return !window->station().connecting(); };
            return;
        }
        case Action::lan_connect:
            listener = std::make_unique<brisvane_test::SilentTcpListener>();
            // Checked first, because a connect that is refused or accepted at once would leave no
            // lan_connect step to interrupt.
            ASSERT_TRUE(listener->hangs()) << "no hanging connect on loopback";
            open_station(true);
            brisvane_test::choose_loopback_lan(window->settings, listener->port());
            window->BtnConnectClick();
            ASSERT_TRUE(wait_until([&] { return window->station().connect_step() == Station::ConnectStep::lan_connect; }, 30s));
            ended = [&] { return !window->station().connecting(); };
            return;
        case Action::identification: {
            // The probe is answered, then nothing: the sequence waits on its
            // first command while the clock stands.
            sensor_sim::SimOptions o;
            o.silent_after = 1;
            start_sim(o);
            ASSERT_FALSE(HasFatalFailure());
            brisvane_test::present_as_usb_sensor(sim->pty_path());
            open_station(true);
            window->BtnConnectClick();
            ASSERT_TRUE(wait_until([&] { return window->station().connect_step() == Station::ConnectStep::identifying; }, 30s));
            ASSERT_TRUE(wait_until([&] { return sim->count_of("WG") >= 1; }, 30s));
            ended = [&] { return !window->station().connecting() && !window->link.sequence_running(); };
            return;
        }
        case Action::parameter_load: {
            start_sim({});
            ASSERT_FALSE(HasFatalFailure());
            brisvane_test::present_as_usb_sensor(sim->pty_path());
            open_station(false);
            // Runs before the answer delay is set, so that connecting goes at full speed and only
            // the load is slow.
            connect_and_wait_identified();
            ASSERT_FALSE(HasFatalFailure());
            const QString f = folder.filePath("close.kqp");
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Param]\r\nP_0x00=1\r\nP_0x01=2\r\nP_0x03=3\r\nP_0x04=4\r\n[Calib_Param]\r\nP_0x05=50\r\nP_0x06=128\r\n");
            file.close();
            sim->options().answer_delay_ms = 100; // the load still waits at the close
            ASSERT_TRUE(window->read_params(f, false, true));
            ASSERT_TRUE(window->station().param_load_running());
            ended = [&] { return !window->station().param_load_running(); };
            return;
        }
        case Action::offset: {
            sensor_sim::SimOptions o;
            start_sim(o);
            ASSERT_FALSE(HasFatalFailure());
            // Calibration parameter 0 as the offset percentages need it.
            sim->model().calib[0].value = 20000;
            sim->model().calib[0].max = 0xFFFF;
            brisvane_test::present_as_usb_sensor(sim->pty_path());
            open_station(false);
            // The code is stored as a hash and entered as plain text; both settings have to be in
            // place before enter_password checks the entry.
            window->settings.supervisor_code = hash_access_code("3333");
            window->settings.allow_supervisor_code = 1;
            ASSERT_TRUE(window->enter_password("3333", false));
            connect_and_wait_identified();
            ASSERT_FALSE(HasFatalFailure());
            sim->options().answer_delay_ms = 100; // the average still runs at the close
            auto *button = window->findChild<QPushButton *>("btnsetoffset");
            ASSERT_TRUE(button);
            button->click();
            ASSERT_TRUE(window->station().offset_running());
            ended = [&] { return !window->station().offset_running(); };
            return;
        }
        case Action::firmware_update: {
            start_sim({});
            ASSERT_FALSE(HasFatalFailure());
            const QString node = folder.filePath("tt");
            ASSERT_TRUE(QFile::link(sim->pty_path(), node));
            BootSimOptions boot_options;
            boot_options.boot_link = folder.filePath("boot");
            boot = std::make_unique<BootSimDevice>(boot_options);
            QString error;
            ASSERT_TRUE(boot->open(&error)) << error.toStdString();
            // Two records separated by a semicolon: the sensor under the link `tt` with the serial
            // number from the settings, and the boot device under the same path as boot_link. They
            // have to be set before connect_and_wait_identified looks for the sensor.
            qputenv("BRISVANE_EXTRA_SERIAL_DEVICES", brisvane_test::sensor_record(node, "SIM000000001") + ";" +
                                                         brisvane_test::boot_device_record(folder.filePath("boot")));
            ASSERT_TRUE(QFile::link(QStringLiteral(VQBOOT_PROGRAM), folder.filePath("vqboot")));
            brisvane_test::write_page_file(folder.filePath("update.vq1"));
            ASSERT_FALSE(HasFatalFailure());
            open_station(false);
            window->program_folder = folder.path();
            window->settings.service_code = hash_access_code("2222");
            ASSERT_TRUE(window->enter_password("2222", false));
            connect_and_wait_identified();
            ASSERT_FALSE(HasFatalFailure());
            QAction *update = window->findChild<QAction *>("Update1");
            // Update1 is expected to be enabled once the service code is accepted and the sensor
            // identified; trigger() on a disabled action would do nothing, and the wait below
            // would run its full 60 s.
            ASSERT_TRUE(update && update->isEnabled());
            update->trigger();
            // Waits for this state so that the close falls while vqboot runs, the stretch in which
            // it must not be stopped.
            ASSERT_TRUE(wait_until(
                [&] { return window->firmware_update().state() == FirmwareUpdate::State::BootLoaderRunning; }, 60s));
            ended = [&] { return !window->firmware_update().running(); };
            return;
        }
        case Action::discovery: {
            // Port 0 lets the system pick a free port, which localPort() then gives to the
            // request. The socket takes the datagrams and nobody replies, so the search runs until
            // its wait is over or the close ends it.
            ASSERT_TRUE(silent_udp.bind(QHostAddress::LocalHost, 0));
            open_station(false);
            Tform_settings *dialog = form_settings();
            dialog->discovery_wait_ms = 10'000; // far past the close's limit
            dialog->show();
            dialog->rg_connection->set_item_index(1);
            dialog->rg_connectionClick();
            LanDiscovery::Endpoints e;
            e.destination = QHostAddress(QHostAddress::LocalHost);
            e.request_port = silent_udp.localPort();
            e.reply_bind = QHostAddress(QHostAddress::LocalHost);
            e.reply_port = 0;
            e.station_addresses = {"127.0.0.1"};
            dialog->discovery_endpoints = e;
            dialog->Button3->click();
            ASSERT_TRUE(dialog->discovery_running());
            // Captures the pointer by value, since the local variable is gone when the test calls
            // `ended`. The dialog itself has to outlive the close for this to work.
            ended = [dialog] { return !dialog->discovery_running(); };
            return;
        }
        case Action::database_test: {
            // The server brings the database driver; the test then waits
            // for a host that takes the connection and never answers.
            database = std::make_unique<brisvane_test::MariaDbServer>();
            ASSERT_TRUE(database->start()) << database->error().toStdString();
            // Listening is enough to let the client's connect succeed; no code here reads from the
            // connection or writes to it, so the database test hangs in its wait for the server's
            // first bytes.
            ASSERT_TRUE(silent_tcp.listen(QHostAddress::LocalHost, 0));
            open_station(false);
            Tform_settings *dialog = form_settings();
            dialog->show();
            dialog->cb_results_database_type->setCurrentIndex(0);
            dialog->ed_results_database_server->setText("127.0.0.1");
            dialog->ed_results_database_port->setText(QString::number(silent_tcp.serverPort()));
            dialog->ed_results_database_name->setText("results");
            dialog->ed_results_database_user->setText("station");
            dialog->ed_results_database_password->setText("secret");
            dialog->Button14->click();
            ASSERT_TRUE(dialog->database_test_running());
            ended = [dialog] { return !dialog->database_test_running(); };
            return;
        }
        }
    }

    ManualClock clock;
    QTemporaryDir folder;
    std::unique_ptr<sensor_sim::SensorSim> sim;
    std::unique_ptr<BootSimDevice> boot;
    std::unique_ptr<brisvane_test::MariaDbServer> database;
    std::unique_ptr<brisvane_test::SilentTcpListener> listener;
    QUdpSocket silent_udp;
    QTcpServer silent_tcp;
    std::unique_ptr<brisvane_test::FastTicks> fast_ticks; // read by the window's station
    std::unique_ptr<TForm1> window;
    // Set by start_action and read by the test. It looks into the window or a dialog, so it must
    // not be called after TearDown has destroyed them.
    std::function<bool()> ended;
};

// The close must give one of three results: an ordinary action ends within a second and the
// settings are stored once, an update closed by the operator runs on and nothing is stored, an
// update under a stop request runs to its end and the window closes itself afterwards.
TEST_P(CloseTable, ActionEndsWithinItsLimitAndTheSettingsFileHoldsTheOperatorsValues)
{
    const Row row = GetParam();
    start_action(row.action);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(ended()) << "the action runs at the close";
    const bool update = row.action == Action::firmware_update;

    // main.cpp's stop request also sets quit_after_close, which would end
    // this test's application: quiet_close alone marks the request.
    window->quiet_close = row.stop_request;
    // Started before close(), so time spent blocking inside it counts. With 700 ms in close() and
    // 400 ms of waiting, wait_until alone would pass at its 1 s limit, but elapsed() gives 1100
    // and the check below fails.
    QElapsedTimer since_close;
    since_close.start();
    const bool closed = window->close();
    if (update) {
        // vqboot programs: the close is refused or deferred, nothing stored.
        EXPECT_FALSE(closed);
        EXPECT_TRUE(window->firmware_update().running());
        EXPECT_EQ(window->settings_stores(), 0);
        if (!row.stop_request) {
            auto *box = window->findChild<QWidget *>("update_running_message");
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->isVisible());
            box->close();
        }
    } else {
        EXPECT_TRUE(closed);
    }

    const auto limit = update ? 180s : 1s;
    ASSERT_TRUE(wait_until(ended, limit)) << "no end within its limit";
    if (update) {
        EXPECT_EQ(window->firmware_update().outcome(), FirmwareUpdate::Outcome::Succeeded);
        EXPECT_EQ(boot->programs(), 3) << "vqboot programmed every page";
        if (row.stop_request) {
            ASSERT_TRUE(wait_until([&] { return window->settings_stores() == 1; }, 10s)) << "closed after the update";
        }
    } else {
        EXPECT_LT(since_close.elapsed(), 1000);
    }

    // Nothing of the action follows later: no second store.
    if (row.action == Action::serial_handshake || row.action == Action::lan_connect ||
        row.action == Action::identification)
        clock.advance(60'000);
    // The manual clock has been moved on for the three actions that wait on it, so leftover
    // timeouts are due now; twenty more ticks give them and other queued work the chance to run
    // before the stores are counted.
    const quint64 ticks = window->ticks();
    ASSERT_TRUE(wait_until([&] { return window->ticks() >= ticks + 20; }, 30s));
    // Only an update together with the operator's close gives 0; an update with a stop request and
    // the other actions give 1.
    const int expected_stores = update && !row.stop_request ? 0 : 1;
    EXPECT_EQ(window->settings_stores(), expected_stores);
    // Stored by the close: the operator's values. After a refused close the
    // file may hold other tables of the station, but no temporary value.
    const bool stored = expected_stores == 1;
    ASSERT_TRUE(!stored || QFile::exists(settings_file_path()));
    const IniFile ini(settings_file_path());
    SCOPED_TRACE(brisvane_test::read_file(settings_file_path()).left(600).toStdString());
    // The default value carries the check. After a store it is -1, so a missing key fails; without
    // a store it is the expected 1, so a missing key passes and a wrong value in the file still
    // fails.
    EXPECT_EQ(ini.read_integer("options", "auto_graph", stored ? -1 : 1), 1);
    EXPECT_EQ(ini.read_integer("options", "auto_results", stored ? -1 : 1), 1);
    EXPECT_EQ(ini.read_string("connection", "usb_serial", stored ? QString() : QStringLiteral("SIM000000001")),
              "SIM000000001");
}

INSTANTIATE_TEST_SUITE_P(EveryLongAction, CloseTable, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row> &row) { return std::string(row.param.name); });

} // namespace
