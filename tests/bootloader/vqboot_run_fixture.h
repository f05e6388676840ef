#pragma once

#include "boot_sim_device.h"
#include "core/boot_clock.h"
#include "core/programming_run.h"
#include "vqboot_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A programming run against a simulated boot device on a pty, both in this
// process. The run's clock is a manual one that the drive loop steps, so
// waits of seconds pass in moments while bytes still cross a real pty.
class VqbootRunFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualBootClock clock;
    std::unique_ptr<BootSimDevice> sim;
    std::unique_ptr<ProgrammingRun> run;
    QString devices; // the device listing, "path|name|deviceId|pnpDeviceId;..."

    QStringList statuses;
    QList<StatusColour> colours;
    QList<int> progress;
    QString version;
    std::optional<RunOutcome> outcome;
    bool close_program = false;

    QString boot_link() const { return dir.filePath("boot"); }
    QString normal_link() const { return dir.filePath("normal"); }

    // A device listing that shows the sim's boot link as a boot device and
    // its normal link as `normal_pid` (a TT sensor unless told otherwise).
    void list_sim(uint32_t normal_pid = usb_product::tt_sensor)
    {
        devices = vqboot_test::device_record(boot_link(), usb_product::boot_device) + ";" +
                  vqboot_test::device_record(normal_link(), normal_pid, "N1");
    }

    void start_sim(BootSimOptions options = {})
    {
        if (options.boot_link.isEmpty())
            options.boot_link = boot_link();
        if (options.normal_link.isEmpty())
            options.normal_link = normal_link();
        sim = std::make_unique<BootSimDevice>(options);
        QString error;
        ASSERT_TRUE(sim->open(&error)) << error.toStdString();
    }

    void make_run(bool autostart, bool autoprogram, bool passthrough = false)
    {
        run = std::make_unique<ProgrammingRun>(
            clock, [this] { return parse_extra_serial_devices(devices); }, built_in_usb_vendor_id());
        run->set_modes(autostart, autoprogram);
        run->set_passthrough(passthrough);
        QObject::connect(run.get(), &ProgrammingRun::status_changed, [this](const QString &t, StatusColour c) {
            statuses.append(t);
            colours.append(c);
        });
        QObject::connect(run.get(), &ProgrammingRun::progress_changed, [this](int p) { progress.append(p); });
        QObject::connect(run.get(), &ProgrammingRun::version_changed, [this](const QString &v) { version = v; });
        QObject::connect(run.get(), &ProgrammingRun::finished, [this](RunOutcome o, bool close) {
            outcome = o;
            close_program = close;
        });
    }

    // Steps the clock by `step_ms` per pass, lets events run and ticks the
    // run, until `done` holds; false after `simulated_limit_ms` of run time
    // or 60 s of real time.
    bool drive(const std::function<bool()> &done, int64_t simulated_limit_ms = 60000, int step_ms = 1)
    {
        QElapsedTimer real;
        real.start();
        const int64_t end = clock.now_ms() + simulated_limit_ms;
        while (!done()) {
            if (clock.now_ms() > end || real.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            clock.advance(step_ms);
            run->tick();
        }
        return true;
    }

    bool drive_to_end(int64_t simulated_limit_ms = 60000, int step_ms = 1)
    {
        return drive([this] { return outcome.has_value(); }, simulated_limit_ms, step_ms);
    }

    // Lets the device take in what was sent last (the exit frames): events
    // run until nothing sent waits unread on the line.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (sim && sim->unread_bytes() > 0 && t.elapsed() < 10000);
    }

    // The flash must hold the file's pages in `pages`, erased pages in the
    // rest of [first, last], and the old content elsewhere.
    void expect_flash(const QList<int> &pages, int first, int last, int seed = 1, char old = 0x00)
    {
        for (int p = 0; p < BootSimDevice::page_count; ++p) {
            QByteArray expected;
            if (pages.contains(p) && p >= first && p <= last)
                expected = vqboot_test::page_data_bytes(p, seed);
            else if (p >= first && p <= last)
                expected = QByteArray(512, char(0xFF));
            else
                expected = QByteArray(512, old);
            ASSERT_EQ(sim->page(p), expected) << "page " << p;
        }
    }

    // Everything the device received after its last boot command.
    QByteArray bytes_after_last_command() const
    {
        const QByteArray &all = sim->received();
        const qsizetype hp = all.lastIndexOf(QByteArray("\x02\x11HP"));
        const qsizetype e = all.lastIndexOf(QByteArray("\x02\x11" "E"));
        const qsizetype hp10 = all.lastIndexOf(QByteArray("\x02\x10HP"));
        const qsizetype e10 = all.lastIndexOf(QByteArray("\x02\x10" "E"));
        const qsizetype last = std::max({hp, e, hp10, e10});
        const qsizetype end = all.indexOf('\x03', last);
        return all.mid(end + 1);
    }
};
