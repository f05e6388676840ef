// The live values against the simulated sensor: the error dialog and its
// clear, the LAN display message, and a receiving program. The poll rate is
// measured by bench/live_values_poll_bench.
#include "core/exchange/receiver_channel.h"
#include "core/link/frames.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "parameters/ui/form_error.h"
#include "app/station_windows.h"

#include "sensor_sim.h"
#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

struct LiveValuesWithSim : brisvane_test::StationWithSim {
    void start(const sensor_sim::SimOptions &o) { start_station(o); }
    // A data-exchange folder only its owner can write, served by the station.
    QString exchange_folder(const char *name)
    {
        const QString folder = brisvane_test::test_home() + "/" + name;
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        window->settings.dataexchange_path = folder;
        return folder;
    }
    // The receiving program that registers through the folder and prints.
    static void start_receiver(QProcess &receiver, const QStringList &arguments)
    {
        receiver.setProgram(QStringLiteral(BRISVANE_BINARY_DIR "/tools/exchange-receiver/exchange-receiver"));
        receiver.setArguments(arguments);
        receiver.start();
        ASSERT_TRUE(receiver.waitForStarted());
    }
    // Drops a request file into the folder as another program does: written
    // under another name and renamed in whole; returns once it was served.
    void request(const QString &folder, const QByteArray &lines)
    {
        QFile part(folder + "/kq_param.part");
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(lines);
        part.close();
        ASSERT_TRUE(QFile::rename(part.fileName(), folder + "/kq_param.kqa"));
        ASSERT_TRUE(wait_until([&] { return !QFile::exists(folder + "/kq_param.kqa"); }, 30000ms));
    }
    QString label(const char *name)
    {
        const auto *l = window->findChild<QLabel *>(name);
        return l ? l->text() : QString();
    }
};

sensor_sim::SimOptions pty_options()
{
    sensor_sim::SimOptions o;
    o.pty = true;
    return o;
}

} // namespace

TEST_F(LiveValuesWithSim, LabelsFollowTheSensorsValues)
{
    start(pty_options());
    connect_serial();
    sim->set_value("torque", "12.5");
    sim->set_value("result", "0001");
    ASSERT_TRUE(wait_until([&] { return label("xlb_result") == "Running"; }, 30000ms));
    // The simulated sensor's range is 50 N·m: three decimals in N·m.
    EXPECT_EQ(label("xLabel1"), "12.500 Nm");
    sim->set_value("result", "0000");
    ASSERT_TRUE(wait_until([&] { return label("xlb_result") == "OK"; }, 30000ms));
}

TEST_F(LiveValuesWithSim, SensorErrorOpensTheDialogAndClearGoesOutWhileThePollRuns)
{
    start(pty_options());
    connect_serial();
    sim->set_value("error", "0001");
    ASSERT_TRUE(wait_until([&] { return form_error->isVisible(); }, 30000ms));
    EXPECT_EQ(form_error->xlb_error->text(), Messages[101]);
    const int polled = sim->count_of("RR");
    ASSERT_TRUE(wait_until([&] { return sim->count_of("RR") > polled + 10; }, 30000ms)) << "the poll stalled";
    form_error->btnok->click();
    ASSERT_TRUE(wait_until([&] { return sim->count_of("EC") >= 1; }, 30000ms));
    EXPECT_TRUE(window->timer1_enabled) << "still connected";
    EXPECT_FALSE(form_error->isVisible());
    // The sensor answers the clear with records without the error; a dozen
    // of them later the dialog must still be closed.
    const int after_clear = sim->count_of("RR");
    ASSERT_TRUE(wait_until([&] { return sim->count_of("RR") > after_clear + 12; }, 30000ms)) << "the poll stalled";
    EXPECT_FALSE(form_error->isVisible()) << "the cleared error came back";
}

TEST_F(LiveValuesWithSim, LanDisplayMessageArrivesByteForByte)
{
    sensor_sim::SimOptions o;
    o.tcp_port = 0;
    start(o);
    connect_lan();
    sim->set_value("torque", "7.25");
    sim->set_value("peak", "9");
    ASSERT_TRUE(wait_until([&] { return label("xLabel1") == "7.250 Nm"; }, 30000ms));
    // The display frame follows the labels within the next transmitter steps.
    // No scan code; the connect emptied the grid, so the count reads 0.
    const QByteArray expected =
        display_frame_bytes(QString("\x05S") + "7.250 Nm\t9.000 Nm\t00FF00\tOK\t\t0\t\t\x07");
    const auto last_display_frame = [&] {
        QByteArray last;
        for (const QByteArray &f : sim->received()) {
            if (f.startsWith("\x05S"))
                last = f;
        }
        return last;
    };
    EXPECT_TRUE(wait_until([&] { return last_display_frame() == expected; }, 30000ms))
        << last_display_frame().toStdString();
}

TEST_F(LiveValuesWithSim, ReceivingProgramGetsValueRecordsAndRequestsReachTheSensor)
{
    start(pty_options());
    const QString folder = exchange_folder("exchange");
    connect_serial();

    QProcess receiver;
    start_receiver(receiver, {"--folder", folder, "--id", "4711", "--values", "--count", "20"});
    ASSERT_TRUE(wait_until([&] { return receiver.state() == QProcess::NotRunning; }, 10000ms));
    const QString out = QString::fromLocal8Bit(receiver.readAllStandardOutput());
    EXPECT_TRUE(out.contains("registered values")) << out.toStdString();
    EXPECT_GE(out.count("value torque="), 20);

    // With the receiver gone the station polls on.
    const int polled = sim->count_of("RR");
    ASSERT_TRUE(wait_until([&] { return sim->count_of("RR") > polled + 20; }, 30000ms));

    // A parameter request goes out with the next poll.
    QFile request(folder + "/kq_param.kqa");
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    request.write("3         1500\r\n");
    request.close();
    ASSERT_TRUE(wait_until([&] { return sim->count_of("PS0003") >= 1; }, 30000ms));
    EXPECT_EQ(sim->model().params[3].value, 1500);
    EXPECT_FALSE(QFile::exists(folder + "/kq_param.kqa"));
}

// The recording keys take a value: 0 stops, anything else starts; a line
// with the bare key (nothing in the value columns) means 0.
TEST_F(LiveValuesWithSim, RecordingKeysStartAndABareKeyStops)
{
    start(pty_options());
    const QString folder = exchange_folder("exchange-recording");
    window->settings.auto_graph = 0;
    window->settings.auto_results = 0;
    connect_serial();
    struct Case {
        const char *key;
        std::function<bool()> recording;
    };
    const Case cases[] = {
        {"0xA000", [&] { return window->recorder.graph_on; }},
        {"0xA001", [&] { return window->results_on; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_FALSE(c.recording());
        request(folder, QByteArray(c.key).leftJustified(10, ' ') + "1\r\n");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(c.recording());
        request(folder, QByteArray(c.key).leftJustified(10, ' ') + "0\r\n");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(c.recording());
        request(folder, QByteArray(c.key).leftJustified(10, ' ') + "1\r\n");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(c.recording());
        request(folder, QByteArray(c.key) + "\r\n");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(c.recording()) << "the bare key stops";
    }
}

TEST_F(LiveValuesWithSim, ReceivingProgramGetsCurveRecordsWhileACurveRuns)
{
    start(pty_options());
    const QString folder = exchange_folder("exchange-graph");
    connect_serial();

    QProcess receiver;
    start_receiver(receiver, {"--folder", folder, "--id", "4712", "--graph", "--count", "50"});
    ASSERT_TRUE(wait_until([&] { return window->receivers.graph_handle() == 4712; }, 30000ms));
    sensor_sim::TighteningPlan plan;
    plan.samples = 100;
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return receiver.state() == QProcess::NotRunning; }, 10000ms));
    const QString out = QString::fromLocal8Bit(receiver.readAllStandardOutput());
    EXPECT_TRUE(out.contains("registered graph")) << out.toStdString();
    EXPECT_GE(out.count("graph trq1="), 50);
}

TEST_F(LiveValuesWithSim, ReceivingProgramReadingSlowerGetsEveryCurveRecordOfA2000PerSecondTightening)
{
    real_time = true; // the station reads the curve at its own pace
    start(pty_options());
    const QString folder = exchange_folder("exchange-slow");
    connect_serial();

    // 2,000 samples a second for two seconds; the program takes 0.6 ms per
    // record, so records pile up for it while the curve runs.
    constexpr int samples = 4000;
    QProcess receiver;
    start_receiver(receiver, {"--folder", folder, "--id", "4713", "--graph", "--read-delay-us", "600"});
    ASSERT_TRUE(wait_until([&] { return window->receivers.graph_handle() == 4713; }, 30000ms));
    const uint64_t lost_before = window->receivers.lost();
    const uint64_t sent_before = window->receivers.sent();
    sensor_sim::TighteningPlan plan;
    plan.samples = samples;
    plan.interval_code = 0; // 0.5 ms per sample
    sim->tighten(plan);
    ASSERT_TRUE(wait_until(
        [&] { return window->receivers.sent() - sent_before >= uint64_t(samples) && window->receivers.queued() == 0; },
        30000ms))
        << "handed over " << window->receivers.sent() - sent_before << ", queued " << window->receivers.queued();
    const uint64_t handed_over = window->receivers.sent() - sent_before;
    QString out;
    wait_until(
        [&] {
            out += QString::fromLocal8Bit(receiver.readAllStandardOutput());
            return out.count("graph trq1=") >= int(handed_over);
        },
        60000ms);
    receiver.terminate();
    receiver.waitForFinished(5000);
    EXPECT_EQ(out.count("graph trq1="), int(handed_over));
    EXPECT_EQ(window->receivers.lost(), lost_before);
}

TEST_F(LiveValuesWithSim, StatusRecordsOfEachLengthGiveTheirLabels)
{
    start(pty_options());
    connect_serial();
    sim->set_value("torque", "12.5");
    sim->set_value("speed", "120.5");
    sim->set_value("trigger_angle", "45.5");
    sim->set_value("temperature", "25");
    struct Case {
        const char *length;
        double temperature;      // the temperature label is on the calibration page
        const char *speed;       // empty: the label keeps whatever it had
        const char *trig_angle;
    };
    const Case cases[] = {
        {"83", 0.0, nullptr, ""},
        {"87", 25.0, nullptr, ""},
        {"175", 25.0, "120.50 rpm", ""},
        {"190", 25.0, "120.50 rpm", "45.500 °"},
        {"231", 25.0, "120.50 rpm", "45.500 °"},
    };
    for (const Case &c : cases) {
        sim->set_value("status_length", c.length);
        // Two polls later every label reflects the new length.
        const int polled = sim->count_of("RR");
        ASSERT_TRUE(wait_until([&] { return sim->count_of("RR") > polled + 3; }, 30000ms));
        EXPECT_EQ(label("xLabel1"), "12.500 Nm") << c.length;
        EXPECT_DOUBLE_EQ(window->live.temperature, c.temperature) << c.length;
        if (c.speed) {
            EXPECT_EQ(label("xlb_cur_speed"), QString::fromUtf8(c.speed)) << c.length;
        }
        EXPECT_EQ(label("xlb_trig_angle"), QString::fromUtf8(c.trig_angle)) << c.length;
    }
}
