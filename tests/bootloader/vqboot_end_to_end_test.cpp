// vqboot as its own process against boot-sim as its own process, over a pty.
#include "core/boot_device_detection.h"
#include "support/test_support.h"
#include "vqboot_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vqboot_test;
using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// The two processes meet through names in one temporary folder: boot-sim puts its links there, and
// vqboot gets the same paths as its device listing. The folder is declared first, so it is
// destroyed after both processes.
class VqbootEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QProcess sim;
    QProcess vqboot;
    QByteArray vqboot_stderr;

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    void TearDown() override
    {
        // GoogleTest runs this after a failed assertion too, so a window left open does not
        // outlive its test.
        for (QProcess *p : {&vqboot, &sim}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts boot-sim with the given options (plus its flash file) and waits
    // until the pty it announces is there.
    void start_sim(QStringList options)
    {
        options << "--flash-out" << path("flash.bin");
        sim.start(QStringLiteral(BOOT_SIM_PROGRAM), options);
        ASSERT_TRUE(sim.waitForStarted(5000));
        ASSERT_TRUE(wait_until([&] { return sim.canReadLine(); }, 30s));
        const QString pty = QString::fromLocal8Bit(sim.readLine()).trimmed();
        ASSERT_TRUE(QFileInfo::exists(pty)) << pty.toStdString();
    }

    void start_vqboot(const QStringList &arguments, const QString &devices, const QString &program = QStringLiteral(VQBOOT_PROGRAM),
                      const QString &working_folder = {})
    {
        // setProcessEnvironment replaces the whole environment, so the two settings are added to a
        // copy of the system's own. The offscreen platform lets the window run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("BRISVANE_EXTRA_SERIAL_DEVICES", devices);
        vqboot.setProcessEnvironment(env);
        vqboot.setWorkingDirectory(working_folder.isEmpty() ? dir.path() : working_folder);
        vqboot.start(program, arguments);
        ASSERT_TRUE(vqboot.waitForStarted(5000));
    }

    bool vqboot_said(const char *text)
    {
        return wait_until(
            [&] {
                // Reading empties the channel, so the text is gathered: a message split over two
                // reads, or read by an earlier call, is still found.
                vqboot_stderr += vqboot.readAllStandardError();
                return vqboot_stderr.contains(text);
            },
            30s);
    }

    // The exit code after vqboot ends by itself, or -1.
    int vqboot_exit_code()
    {
        if (!wait_until([&] { return vqboot.state() == QProcess::NotRunning; }, 60s))
            return -1;
        // Output written after the last poll is still waiting, so it is read before the caller
        // looks at the text.
        vqboot_stderr += vqboot.readAllStandardError();
        return vqboot.exitStatus() == QProcess::NormalExit ? vqboot.exitCode() : -1;
    }

    // The operator (or a launcher) closes a vqboot that stays open.
    int close_vqboot()
    {
        // On Unix this sends SIGTERM. A process that simply dies of it counts as crashed and gives
        // -1, so the codes tested after this call show that vqboot ended in an orderly way.
        vqboot.terminate();
        return vqboot_exit_code();
    }

    QByteArray sim_flash()
    {
        // The sim has to end before its file is read, so a test calls this last.
        sim.terminate();
        sim.waitForFinished(5000);
        return brisvane_test::read_file(path("flash.bin"));
    }

    // A page outside first to last must still be zero; inside, a page with a record holds its data
    // and one without is erased to 0xFF. With first 0 and last -1 no page is inside, so the whole
    // flash must be untouched. The seed must be the one the page file was written with.
    static void expect_flash(const QByteArray &flash, const QList<int> &pages, int first, int last, int seed = 1)
    {
        ASSERT_EQ(flash.size(), 2048 * 512);
        for (int p = 0; p < 2048; ++p) {
            QByteArray expected(512, '\0');
            if (p >= first && p <= last)
                expected = pages.contains(p) ? page_data_bytes(p, seed) : QByteArray(512, char(0xFF));
            ASSERT_EQ(flash.mid(p * 512, 512), expected) << "page " << p;
        }
    }

    // Both paths are listed whether or not anything exists there; a test leaves a device out by
    // not giving the sim that link.
    QString sensor_devices() const
    {
        return device_record(path("boot"), usb_product::boot_device) + ";" + device_record(path("tt"), usb_product::tt_sensor);
    }
};

} // namespace

// The file holds pages 0, 3, 6 and so on up to 1023. Page 63 has a record but lies below 64 and
// stays zero, 64 and 65 are only erased, and 66 is the first one programmed.
TEST_F(VqbootEndToEnd, AutomaticVq1RunProgramsPages64To1023AndExitsWithZero)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt")});
    QList<int> pages;
    for (int p = 0; p < 1024; p += 3)
        pages.append(p);
    write_page_file(dir.path(), "x.vq1", pages);
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    EXPECT_EQ(vqboot_exit_code(), 0) << vqboot_stderr.toStdString();
    EXPECT_TRUE(vqboot_stderr.contains("Programming successful"));
    expect_flash(sim_flash(), pages, 64, 1023);
}

// Only the normal link is created and listed, so the run has to reach the device through the TD
// spindle's port.
TEST_F(VqbootEndToEnd, ThroughControllerVq2RunExitsWithZero)
{
    start_sim({"--start-normal", "--controller", "--normal-link", path("td")});
    const QList<int> pages = {0, 7, 1983};
    write_page_file(dir.path(), "fw.VQ2", pages, 5);
    start_vqboot({"-t", "fw.VQ2"}, device_record(path("td"), usb_product::td_spindle));
    EXPECT_EQ(vqboot_exit_code(), 0) << vqboot_stderr.toStdString();
    expect_flash(sim_flash(), pages, 0, 1983, 5);
}

// The page file lies beside the copied program and the working folder is empty, so the bare name
// resolves only through the program's own folder.
TEST_F(VqbootEndToEnd, PageFileBesideTheProgramIsFoundFromAnotherFolder)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt")});
    QDir(dir.path()).mkpath("program");
    QDir(dir.path()).mkpath("work");
    const QString program = path("program/vqboot");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VQBOOT_PROGRAM), program));
    write_page_file(path("program"), "update.vq1", {64, 65});
    start_vqboot({"-a", "update.vq1"}, sensor_devices(), program, path("work"));
    EXPECT_EQ(vqboot_exit_code(), 0) << vqboot_stderr.toStdString();
    expect_flash(sim_flash(), {64, 65}, 64, 1023);
}

// The sensor's path is listed but nothing appears there, so vqboot keeps waiting after its
// success. Closing it then must report that success, not a cancelled run.
TEST_F(VqbootEndToEnd, ClosedDuringTheReturnWaitAfterSuccessExitsWithZero)
{
    start_sim({"--pty-link", path("boot")}); // the sensor never comes back
    write_page_file(dir.path(), "x.vq1", {64});
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    ASSERT_TRUE(vqboot_said("Programming successful"));
    EXPECT_EQ(close_vqboot(), 0) << vqboot_stderr.toStdString();
    EXPECT_FALSE(vqboot_stderr.contains("Cancelled"));
}

// Page 64 comes with seed 7 and again with seed 2; checking both pages with seed 2 fails if the
// first record is kept.
TEST_F(VqbootEndToEnd, LaterRecordOfAPageIsTheOneProgrammed)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt")});
    write_text_file(dir.path(), "x.vq1",
                    page_record(64, page_data(64, 7)) + "\r\n" + page_record(65, page_data(65, 2)) + "\r\n" +
                        page_record(64, page_data(64, 2)) + "\r\n");
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    EXPECT_EQ(vqboot_exit_code(), 0) << vqboot_stderr.toStdString();
    expect_flash(sim_flash(), {64, 65}, 64, 1023, 2);
}

// Page 1024 is one past the end, and one bad record refuses the whole file: the valid page 64 must
// not be written either.
TEST_F(VqbootEndToEnd, FileWithAPageOutOfRangeIsRefusedAndTheFlashIsUntouched)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt")});
    write_page_file(dir.path(), "x.vq1", {64, 1024});
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    ASSERT_TRUE(vqboot_said("page 1024 lies outside the pages 0 to 1023 of a .vq1 file"));
    EXPECT_EQ(close_vqboot(), 3);
    expect_flash(sim_flash(), {}, 0, -1);
}

// The line has a valid page number, 0040, but only two characters of data, so the message is about
// its length and not the ZZ.
TEST_F(VqbootEndToEnd, BadFileIsRefusedWithNonZeroExit)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt")});
    write_text_file(dir.path(), "x.vq1", ":0040ZZ\n");
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    ASSERT_TRUE(vqboot_said("the record is too short"));
    EXPECT_EQ(close_vqboot(), 3);
    expect_flash(sim_flash(), {}, 0, -1);
}

// A .vq1 run erases 960 pages before it programs any, so silence after 100 stops it while it is
// still erasing.
TEST_F(VqbootEndToEnd, NoAnswerMidRunFailsWithNonZeroExit)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt"), "--silent-after", "100"});
    write_page_file(dir.path(), "x.vq1", {64});
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    ASSERT_TRUE(vqboot_said("Programming failed!"));
    EXPECT_EQ(close_vqboot(), 1);
}

TEST_F(VqbootEndToEnd, LineDroppedMidRunFailsWithNonZeroExit)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt"), "--drop-line-after", "300"});
    write_page_file(dir.path(), "x.vq1", {64});
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    ASSERT_TRUE(vqboot_said("Programming failed!"));
    EXPECT_EQ(close_vqboot(), 1);
}

// No sim is started, so the listed paths lead nowhere. Exit code 4 sets this apart from a failed
// run, 1, and a refused file, 3.
TEST_F(VqbootEndToEnd, NoDeviceWaitClosedByTheCallerIsCancelled)
{
    write_page_file(dir.path(), "x.vq1", {64});
    start_vqboot({"-a", "x.vq1"}, sensor_devices());
    ASSERT_TRUE(vqboot_said("Waiting for boot device. Reboot the device you wish to program!"));
    EXPECT_EQ(close_vqboot(), 4);
}

TEST_F(VqbootEndToEnd, MissingFileSwitchesTheAutomaticModeOffAndEndsNonZero)
{
    start_sim({"--pty-link", path("boot"), "--normal-link", path("tt")});
    start_vqboot({"-a", "missing.vq1"}, sensor_devices());
    ASSERT_TRUE(vqboot_said("Manual mode"));
    // This looks only at what had arrived when the manual mode was seen, so vqboot must write the
    // reason no later than that message.
    EXPECT_TRUE(vqboot_stderr.contains("not found; automatic mode off"));
    // A run would start on the window's first pass of the event loop, before
    // it handles the close; all it said is read once it has ended.
    EXPECT_EQ(close_vqboot(), 3);
    EXPECT_FALSE(vqboot_stderr.contains("Waiting for boot device")) << "no run started";
}

// With no arguments there is nothing to report, so closing gives 0, where the missing file above
// gives 3 from the same manual mode.
TEST_F(VqbootEndToEnd, ManualSessionClosedWithoutProgrammingEndsWithZero)
{
    start_vqboot({}, {});
    ASSERT_TRUE(vqboot_said("Manual mode"));
    EXPECT_EQ(close_vqboot(), 0);
}
