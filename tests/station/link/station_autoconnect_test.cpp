// The station program started with -autoconnect against the simulated
// sensor: with automatic graph recording and saving set in its settings
// file, a tightening becomes a graph file without any click.
#include "sensor_sim.h"
#include "support/simulated_usb_sensor.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

TEST(StationAutoconnect, TighteningAfterAutoconnectIsSavedAsAGraphFile)
{
    sensor_sim::SimOptions o;
    // The simulator offers a pseudo-terminal, which the station process opens like a serial
    // device.
    o.pty = true;
    sensor_sim::SensorSim sim(o);
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    brisvane_test::present_as_usb_sensor(sim.pty_path());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The whole directory tree must exist before the station starts, and it is removed with the
    // temporary directory at the end of the test.
    for (const char *sub : {"config/Brisvane", "data", "runtime", "tmp", "graphs"})
        QDir(home.path()).mkpath(sub);
    // XDG_RUNTIME_DIR is required to be accessible to its owner only, and Qt checks this.
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString graphs = home.path() + "/graphs";
    QFile ini(home.path() + "/config/Brisvane/Brisvane.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // auto_connect is 0, so the connection can only come from the -autoconnect argument. The two
    // auto graph options replace the clicks, and the serial number selects the simulated sensor.
    ini.write("[connection]\r\nconnect_type=0\r\nusb_serial=SIM000000001\r\n"
              "[options]\r\nauto_connect=0\r\nauto_graph=1\r\nauto_save_graph=1\r\nauto_save_graph_path=" +
              graphs.toLocal8Bit() + "\r\n");
    // Closing flushes the settings to disk before the other process reads them.
    ini.close();

    QProcess station;
    // Starts from the current environment, so variables set earlier in this test process reach the
    // station too; only the paths and the display platform are replaced.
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

    // Identified (serial number read) and polling: the connect sequence is over.
    const bool polling = wait_until([&] { return sim.count_of("SG") >= 1 && sim.count_of("RR") >= 20; }, 30s);
    // A tightening before polling has settled could be missed, so it starts only after one SG and
    // twenty RR commands were counted.
    if (polling) {
        sensor_sim::TighteningPlan plan;
        plan.peak = 20;
        plan.samples = 100;
        sim.tighten(plan);
    }
    // If polling never began, the short circuit skips the wait of up to 60 s.
    const bool saved =
        polling && wait_until([&] { return !QDir(graphs).entryList({"*.kqg"}, QDir::Files).isEmpty(); }, 60s);

    ::kill(pid_t(station.processId()), SIGTERM);
    // The station gets 20 s to end by itself after SIGTERM and is then killed, so no process
    // outlives the test.
    if (!station.waitForFinished(20000)) {
        station.kill();
        station.waitForFinished();
    }
    qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
    // Checked only now because ASSERT leaves the function: the process must be stopped and the
    // variable cleared first, even on failure.
    ASSERT_TRUE(polling) << "the station never finished connecting";
    ASSERT_TRUE(saved) << "no graph file appeared";
    const QStringList files = QDir(graphs).entryList({"*.kqg"}, QDir::Files);
    // The name begins with the serial number, so the file also shows that the sensor was
    // identified before saving.
    EXPECT_TRUE(files.first().startsWith("SIM000000001_")) << files.first().toStdString();
    EXPECT_TRUE(brisvane_test::read_file(graphs + "/" + files.first()).startsWith("KQG V1.4"));
}
