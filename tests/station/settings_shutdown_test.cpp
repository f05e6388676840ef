#include "core/platform/ini_file.h"
#include "core/platform/shutdown_signals.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// Linux reports the signals a process catches in /proc/<pid>/status (SigCgt,
// a hex mask with bit n-1 for signal n): true once the station's handler for
// `signal_number` is in place.
bool process_catches(qint64 pid, int signal_number)
{
    const QByteArray status = brisvane_test::read_file(QString("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signal_number - 1)) & 1u;
        }
    }
    return false;
}

class StationProcess {
public:
    // The platform's screen file lies in `screens_folder` (default: the home
    // folder); the platform takes its path as Latin-1 text.
    explicit StationProcess(const QString &home, const QString &screens_folder = {})
        : home_(home), screens_file_((screens_folder.isEmpty() ? home : screens_folder) + "/screens.json")
    {
        for (const char *sub : {"config", "data", "runtime", "tmp", "Documents"})
            QDir(home).mkpath(sub);
        QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A desktop big enough that the stored window placement fits unchanged.
        QFile screens(screens_file_);
        screens.open(QIODevice::WriteOnly);
        screens.write(R"({"screens":[{"name":"big","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    }

    QString settings_file() const { return home_ + "/config/Brisvane/Brisvane.ini"; }

    // Starts the station, waits until it can take SIGTERM, sends it and waits
    // for the end. False (with the reason in `failure`) when any step fails.
    bool run_and_terminate(std::string *failure, std::chrono::milliseconds end_within = 30000ms)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_);
        env.insert("XDG_CONFIG_HOME", home_ + "/config");
        env.insert("XDG_DATA_HOME", home_ + "/data");
        env.insert("XDG_RUNTIME_DIR", home_ + "/runtime");
        env.insert("TMPDIR", home_ + "/tmp");
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens_file_);
        env.insert("LANG", "C.UTF-8");
        env.remove("LANGUAGE");
        env.remove("LC_ALL");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(BRISVANE_BINARY_DIR "/station/Brisvane"), {});
        if (!p.waitForStarted(10000)) {
            *failure = "station did not start: " + p.errorString().toStdString();
            return false;
        }
        if (!brisvane_test::wait_until([&] { return process_catches(p.processId(), SIGTERM); }, 20000ms)) {
            *failure = "station never installed its SIGTERM handler";
            p.kill();
            p.waitForFinished();
            return false;
        }
        // The handler is in place before the window exists: the stop request
        // arrives during start-up, as it can on a real machine.
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(int(end_within.count()))) {
            *failure = "station did not end within " + std::to_string(end_within.count()) + " ms of SIGTERM";
            p.kill();
            p.waitForFinished();
            return false;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *failure = "station ended abnormally, exit code " + std::to_string(p.exitCode());
            return false;
        }
        return true;
    }

private:
    QString home_;
    QString screens_file_;
};

} // namespace

TEST(SettingsShutdownSignals, TermAndIntArriveAsQtSignalsOnTheLoopThread)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        ShutdownSignals shutdown;
        ASSERT_TRUE(shutdown.installed());
        int received = 0;
        QObject::connect(&shutdown, &ShutdownSignals::shutdown_requested, [&](int n) { received = n; });
        ::raise(sig);
        EXPECT_TRUE(brisvane_test::wait_until([&] { return received != 0; }, 30000ms));
        EXPECT_EQ(received, sig);
    }
}

TEST(SettingsStation, SigtermClosesTheStationNormallyAndEverySettingIsKept)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    StationProcess station(home.path());

    const QString files = home.path() + "/files";
    QDir().mkpath(files);
    for (const char *name : {"results_a.xlsx", "results_b.xltx", "graph_a.xlsx"}) {
        QFile f(files + "/" + name);
        f.open(QIODevice::WriteOnly);
    }
    QByteArray canonical = brisvane_test::read_file(brisvane_test::data_path("settings/every_key.ini"));
    ASSERT_FALSE(canonical.isEmpty());
    canonical.replace("@DIR@", files.toLocal8Bit());
    // No connection attempt while the test runs.
    canonical.replace("auto_connect=2\r\n", "auto_connect=0\r\n");

    // Hand-edited forms that the close writes back in the station's own form,
    // so the file shows that the close really stored the settings.
    QByteArray hand_edited = canonical;
    hand_edited.replace("unit_selected=5\r\n", "unit_selected = 5\r\n");
    hand_edited.replace("usb_serial=SN12345\r\n", "usb_serial=  SN12345  \r\n");
    hand_edited.replace("auto_graph=0\r\n", "auto_graph=0x0\r\n");
    hand_edited.replace("enabled=1\r\nport=4\r\n", "enabled=\"1\"\r\nport=$4\r\n");
    ASSERT_NE(hand_edited, canonical);

    QDir().mkpath(home.path() + "/config/Brisvane");
    {
        QFile f(station.settings_file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hand_edited);
    }

    std::string failure;
    ASSERT_TRUE(station.run_and_terminate(&failure)) << failure;
    EXPECT_EQ(QString::fromLatin1(brisvane_test::read_file(station.settings_file())).toStdString(),
              QString::fromLatin1(canonical).toStdString());

    ASSERT_TRUE(station.run_and_terminate(&failure)) << failure;
    EXPECT_EQ(QString::fromLatin1(brisvane_test::read_file(station.settings_file())).toStdString(),
              QString::fromLatin1(canonical).toStdString());
    EXPECT_EQ(QFile::permissions(station.settings_file()) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
}

TEST(SettingsStation, MaximisedWindowKeepsItsNormalBounds)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    StationProcess station(home.path());
    QDir().mkpath(home.path() + "/config/Brisvane");
    {
        QFile f(station.settings_file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Program]\r\nversion=31100\r\n[window]\r\nleft=5000\r\ntop=30\r\nheight=600\r\nwidth=1100\r\nstate=2\r\n");
    }
    std::string failure;
    ASSERT_TRUE(station.run_and_terminate(&failure)) << failure;
    const IniFile ini(station.settings_file());
    // Placed at the desktop's right edge (1920 - 1100), then maximised.
    EXPECT_EQ(ini.read_integer("window", "state", -1), 2);
    EXPECT_EQ(ini.read_integer("window", "left", -1), 820);
    EXPECT_EQ(ini.read_integer("window", "top", -1), 30);
    EXPECT_EQ(ini.read_integer("window", "width", -1), 1100);
    EXPECT_EQ(ini.read_integer("window", "height", -1), 600);
}

TEST(SettingsStation, FirstStartAndSigtermLeaveACompleteSettingsFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    StationProcess station(home.path());
    std::string failure;
    ASSERT_TRUE(station.run_and_terminate(&failure)) << failure;
    const IniFile ini(station.settings_file());
    EXPECT_EQ(ini.read_integer("Program", "version", 0), 31100);
    EXPECT_EQ(ini.read_string("program", "language", {}), "English");
    EXPECT_EQ(ini.read_string("database_results", "password", {}).size(), 100);
    EXPECT_EQ(ini.read_string("options", "auto_save_graph_path", {}), home.path() + "/Documents");
    EXPECT_TRUE(ini.value_exists("window", "values_visible"));
}

// Settings files that once stalled every start or lost the folders: a window
// of 32767 x 32767 (gigabytes of chart buffers), 30,000 keys in [export]
// (seconds of quadratic look-ups) and a home folder that Windows-1252 cannot
// name (every folder came back as "?ód?"). The station starts, ends within
// 5 s of SIGTERM and keeps its folders across two restarts.
TEST(SettingsStation, HostileSettingsFileNeitherStallsNorLosesTheFolders)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString home = base.path() + QString::fromUtf8("/Łódź Документы");
    ASSERT_TRUE(QDir().mkpath(home));
    StationProcess station(home, base.path());
    QByteArray hostile = "[Program]\r\nversion=31100\r\n[window]\r\nleft=0\r\ntop=0\r\nwidth=32767\r\nheight=32767\r\n"
                         "[export]\r\n";
    for (int i = 0; i < 30000; ++i)
        hostile += "key" + QByteArray::number(i) + "=\r\n";
    QDir().mkpath(home + "/config/Brisvane");
    {
        QFile f(station.settings_file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hostile);
    }
    const QString documents = home + "/Documents";
    for (int run = 1; run <= 2; ++run) {
        std::string failure;
        ASSERT_TRUE(station.run_and_terminate(&failure, 5000ms)) << "run " << run << ": " << failure;
        const QByteArray written = brisvane_test::read_file(station.settings_file());
        EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF")) << "run " << run;
        const IniFile ini(station.settings_file());
        for (const auto &[section, key] : {std::pair{"options", "auto_save_graph_path"},
                                           {"options", "auto_save_results_path"},
                                           {"options", "dataexchange_path"},
                                           {"barcode", "parameter_path"},
                                           {"barcode", "template_path"},
                                           {"barcode", "excel_path"},
                                           {"QS", "Path"}})
            EXPECT_EQ(ini.read_string(section, key, {}), documents) << "run " << run << ": " << key;
        EXPECT_LE(ini.read_integer("window", "width", -1), 1920) << "run " << run;
        EXPECT_LE(ini.read_integer("window", "height", -1), 1080) << "run " << run;
        EXPECT_EQ(ini.keys("export").size(), 30000 + 2) << "run " << run; // and the two template counts
    }
}
