// The station without a window records a tightening of the simulated sensor
// and saves it automatically: the file holds the bytes the recorded curve
// makes, and a save whose write stalls never holds up the poll, because the
// file is written on the saver's worker, not in the tick.
#include "core/curves/automatic_save.h"
#include "core/curves/graph_file.h"
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/station.h"

#include "sensor_sim.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// A disk that takes `stall_ms` before each write goes through: the write
// blocks its thread as a stalled network folder does.
class StallingWriter final : public GraphFileWriter {
public:
    explicit StallingWriter(int stall_ms) : stall_ms_(stall_ms) {}
    bool write(const QString &path, const QByteArray &text) override
    {
        on_main_thread = QThread::currentThread() == qApp->thread();
        QThread::msleep(static_cast<unsigned long>(stall_ms_));
        return write_graph_file(path, text);
    }
    std::atomic<bool> on_main_thread{false};

private:
    int stall_ms_;
};

class StationCurves : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        sensor_sim::SimOptions options;
        options.pty = true;
        sim = std::make_unique<sensor_sim::SensorSim>(options);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();
        clock.set(1'000'000);
        station.set_clock(clock);
        settings.auto_save_graph = 1;
        settings.auto_save_graph_path = folder.path();
    }

    void TearDown() override
    {
        station.heartbeat().stop();
        station.disconnect_sensor();
    }

    // Connects over the serial line as the connect command does and waits
    // for the identification to end.
    void connect_and_identify()
    {
        station.heartbeat().start();
        station.start_connect(sim->pty_path());
        ASSERT_TRUE(wait_until([&] { return station.timer2_enabled && !station.link.sequence_running(); }, 30s));
    }

    // Recording from the start's settling time on, as the Start button asks.
    void start_recording()
    {
        station.recorder.start_recording();
        clock.advance(CurveRecorder::start_delay_ms);
    }

    QStringList saved_files() const { return QDir(folder.path()).entryList({"*.kqg"}, QDir::Files); }

    QTemporaryDir folder;
    StationSettings settings;
    ManualClock clock;
    Station station{settings};
    std::unique_ptr<sensor_sim::SensorSim> sim;
};

TEST_F(StationCurves, TighteningIsRecordedAndSavedWithTheBytesOfTheRecordedCurve)
{
    connect_and_identify();
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy finished(&station.automatic_save, &AutomaticGraphSaver::save_finished);
    start_recording();
    sensor_sim::TighteningPlan plan;
    plan.samples = 120;
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return finished.count() == 1; }, 30s)) << "no automatic save";

    EXPECT_TRUE(finished.at(0).at(1).toBool());
    const QStringList files = saved_files();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(station.link.serial_number + "_")) << files[0].toStdString();
    EXPECT_EQ(finished.at(0).at(0).toString(), QDir(folder.path()).filePath(files[0]));
    EXPECT_EQ(station.curve_chart.series(2).count(), size_t(plan.samples));
    QFile file(QDir(folder.path()).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), build_graph_file(station.curve_chart, station.unit_type, station.live.ext.kind));
    EXPECT_TRUE(station.recorder.graph_on) << "recording goes on for the next curve";
}

TEST_F(StationCurves, PollHoldsItsPaceWhileTheAutomaticSaveStallsForTwoSeconds)
{
    constexpr int stall_ms = 2000;
    auto writer = std::make_shared<StallingWriter>(stall_ms);
    station.automatic_save.set_writer(writer);
    connect_and_identify();
    ASSERT_FALSE(HasFatalFailure());

    // The moment each poll request reaches the sensor.
    QElapsedTimer since;
    since.start();
    std::vector<qint64> polls;
    QObject::connect(sim.get(), &sensor_sim::SensorSim::frame_received, [&](const QByteArray &frame) {
        if (frame.mid(1).startsWith("RR"))
            polls.push_back(since.elapsed());
    });
    qint64 save_started_at = -1;
    qint64 save_finished_at = -1;
    QObject::connect(&station.automatic_save, &AutomaticGraphSaver::save_started,
                     [&] { save_started_at = since.elapsed(); });
    QObject::connect(&station.automatic_save, &AutomaticGraphSaver::save_finished,
                     [&] { save_finished_at = since.elapsed(); });

    start_recording();
    sensor_sim::TighteningPlan plan;
    plan.samples = 200;
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return save_finished_at >= 0; }, 30s)) << "no automatic save";
    EXPECT_FALSE(writer->on_main_thread);
    EXPECT_GE(save_finished_at - save_started_at, stall_ms) << "the write did not stall";
    EXPECT_EQ(saved_files().size(), 1);

    // Throughout the stall the poll asked every 20 ms: as many requests as
    // 20 ms fit, and no pause longer than a few of them.
    std::vector<qint64> during;
    std::copy_if(polls.begin(), polls.end(), std::back_inserter(during),
                 [&](qint64 t) { return t >= save_started_at && t <= save_finished_at; });
    ASSERT_FALSE(during.empty()) << "no poll while the save stalled";
    qint64 longest_gap = during.front() - save_started_at;
    for (size_t i = 1; i < during.size(); ++i)
        longest_gap = std::max(longest_gap, during[i] - during[i - 1]);
    longest_gap = std::max(longest_gap, save_finished_at - during.back());
    const qint64 span = save_finished_at - save_started_at;
    EXPECT_GE(qint64(during.size()), span / 20 * 3 / 4) << during.size() << " polls in " << span << " ms";
    EXPECT_LE(longest_gap, 100) << "the poll paused";
    std::printf("polls during the %lld ms save: %zu (one per %.1f ms), longest gap %lld ms\n",
                static_cast<long long>(span), during.size(), double(span) / double(during.size()),
                static_cast<long long>(longest_gap));
}

} // namespace
