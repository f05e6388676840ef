// Closing the station while the connect waits for the sensor: the connect
// ends at once, then the close disconnects and stores the settings once; a
// stop request (SIGTERM) ends the program within a second.
#include "core/platform/clock.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_command_transport.h"
#include "core/transport/udp_stream.h"
#include "app/station_windows.h"

#include "sensor_sim.h"
#include "support/simulated_usb_sensor.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// A sensor that never answers: each probe of the connect waits its full second.
std::unique_ptr<sensor_sim::SensorSim> silent_sensor()
{
    sensor_sim::SimOptions o;
    o.pty = true;
    o.silent = true;
    auto sim = std::make_unique<sensor_sim::SensorSim>(o);
    QString error;
    EXPECT_TRUE(sim->start(&error)) << error.toStdString();
    brisvane_test::present_as_usb_sensor(sim->pty_path());
    return sim;
}

} // namespace

TEST(StationClose, CloseDuringTheConnectEndsItAtOnceAndStoresTheSettingsOnce)
{
    Messages.assign_defaults();
    auto sim = silent_sensor();
    ManualClock clock;
    TForm1 window;
    Form1 = &window;
    window.station().set_clock(clock);
    window.heartbeat().start();
    window.settings.connect_type = ConnectType::usb;
    window.settings.connect_usb_serial = "SIM000000001";
    window.settings_restored = true; // as after start-up

    // The operator closes the window while the first probe waits.
    window.BtnConnectClick();
    ASSERT_TRUE(window.station().connecting());
    ASSERT_TRUE(wait_until([&] { return sim->count_of("SG00") == 1; }, 30s));
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.station().connecting());
    EXPECT_EQ(window.settings_stores(), 1) << "the close goes on at once";
    EXPECT_FALSE(window.timer1_enabled);
    EXPECT_FALSE(window.commfile->is_open());

    // Nothing of the connect follows, past all its waits: no reset frame,
    // no failure message, no second store.
    clock.advance(60'000);
    const quint64 ticks = window.ticks();
    ASSERT_TRUE(wait_until([&] { return window.ticks() >= ticks + 20; }, 30s));
    EXPECT_EQ(sim->resets(), 0) << "no reset frame for a connect given up";
    EXPECT_EQ(sim->count_of("SG00"), 1);
    EXPECT_EQ(window.connect_failed_messages_shown(), 0);
    EXPECT_EQ(window.settings_stores(), 1);
    Form1 = nullptr;
    qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
}

TEST(StationClose, SigtermDuringTheConnectEndsWithinASecondWithTheSettingsStored)
{
    auto sim = silent_sensor();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char *sub : {"config/Brisvane", "data", "runtime", "tmp"})
        QDir(home.path()).mkpath(sub);
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString ini_path = home.path() + "/config/Brisvane/Brisvane.ini";
    QFile ini(ini_path);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[connection]\r\nconnect_type=0\r\nusb_serial=SIM000000001\r\n[options]\r\nauto_graph=7\r\n");
    ini.close();

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
    env.insert("TMPDIR", home.path() + "/tmp");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::ForwardedChannels);
    station.start(QStringLiteral(BRISVANE_BINARY_DIR "/station/Brisvane"), {"-autoconnect"});
    ASSERT_TRUE(station.waitForStarted(10000)) << station.errorString().toStdString();

    // The first probe is out: the connect waits for its answer.
    const bool probing = wait_until([&] { return sim->count_of("SG00") >= 1; }, 30s);
    QElapsedTimer since_signal;
    since_signal.start();
    ::kill(pid_t(station.processId()), SIGTERM);
    const bool ended = station.waitForFinished(5000);
    const qint64 took = since_signal.elapsed();
    if (!ended) {
        station.kill();
        station.waitForFinished();
    }
    qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    ASSERT_TRUE(probing) << "the station never probed the sensor";
    ASSERT_TRUE(ended);
    EXPECT_LT(took, 1000);
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);
    EXPECT_EQ(sim->resets(), 0);
    // Written back in the station's own form, every setting kept.
    const QByteArray stored = brisvane_test::read_file(ini_path);
    EXPECT_TRUE(stored.contains("auto_graph=7\r\n")) << stored.left(400).toStdString();
    EXPECT_TRUE(stored.contains("[window]")) << "stored by the close";
}
