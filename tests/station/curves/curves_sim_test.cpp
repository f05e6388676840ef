// A tightening from the simulated sensor over the pseudo-terminal: recorded,
// evaluated and saved automatically by the station.
#include "core/curves/graph_file.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "app/station_windows.h"
#include "parameters/ui/form_progress.h"

#include "sensor_sim.h"
#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

struct CurvesWithSim : brisvane_test::StationWithSim {
    void SetUp() override
    {
        start_station(on_pty());
        ASSERT_FALSE(HasFatalFailure());
        window->settings.visible_values_main |= (1 << 18) | (1 << 19); // snug markers drawn
        // The connect lays out the value boxes for the sensor: the snug boxes show.
        connect_serial();
    }
};

} // namespace

TEST_F(CurvesWithSim, TighteningIsRecordedEvaluatedAndSavedAutomatically)
{
    QTemporaryDir dir;
    window->settings.auto_save_graph = 1;
    window->settings.auto_save_graph_path = dir.path();
    window->btnplayClick();
    ASSERT_TRUE(wait_until([&] { return window->recording_started(); }, 30000ms));

    sensor_sim::TighteningPlan plan;
    plan.peak = 20;
    plan.samples = 200;
    plan.interval_code = 1; // 1 ms
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return !QDir(dir.path()).entryList({"*.kqg"}).isEmpty(); }, 60000ms));

    const ChartSeries &torque = window->curve_chart.series(2);
    ASSERT_EQ(torque.count(), 200u);
    for (size_t k = 0; k < torque.count(); ++k)
        ASSERT_NEAR(torque.x(k), 0.001 * double(k + 1), 1e-12) << k;
    EXPECT_EQ(window->curve_chart.series(5).count(), 200u); // 66-byte frames carry speed
    EXPECT_EQ(window->snug.max_point(), 159);
    ASSERT_EQ(window->curve_chart.series(18).count(), 2u);
    EXPECT_NEAR(window->curve_chart.series(18).y(1), 20.0, 1e-3);
    EXPECT_EQ(window->recorder.err_count, 0);

    const QStringList files = QDir(dir.path()).entryList({"*.kqg"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("SIM000000001_")) << files[0].toStdString();
    const GraphFileRead saved = read_graph_file(dir.filePath(files[0]));
    ASSERT_EQ(saved.error, GraphFileError::none);
    ASSERT_EQ(saved.file.samples.size(), 200u);
    EXPECT_EQ(saved.file.samples[159].marker, 'P');
    EXPECT_EQ(saved.file.samples[0].marker, 'S');
    EXPECT_TRUE(saved.file.samples[10].speed.has_value());
    EXPECT_TRUE(wait_until([&] { return window->recorder.graph_on; }, 30000ms)); // recording resumes

    // The save's bar goes away once the save reports, keeping its native
    // window for the next curve's save (back-to-back tightenings save
    // several curves a second).
    ASSERT_TRUE(wait_until([&] { return window->station().automatic_save.pending() == 0; }, 30000ms));
    Tform_progress *progress = form_progress.built();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    ASSERT_NE(progress->windowHandle(), nullptr);
    EXPECT_NE(progress->windowHandle()->handle(), nullptr);
}

TEST_F(CurvesWithSim, ResetAcknowledgedByTheSensorReachesEveryListenerOnce)
{
    ASSERT_FALSE(HasFatalFailure());
    int acknowledgements = 0;
    QObject::connect(&window->link.events, &LinkEvents::reset_acknowledged, window.get(), [&] { ++acknowledgements; });
    auto *edit = window->findChild<QPushButton *>("bt_br_edit");
    ASSERT_NE(edit, nullptr);
    edit->setEnabled(true); // as after a curve with a snug point

    window->findChild<QPushButton *>("btnreset")->click();
    ASSERT_TRUE(wait_until([&] { return acknowledgements > 0; }, 30s));
    EXPECT_FALSE(edit->isEnabled()) << "the curves heard the reset";
    EXPECT_FALSE(window->link.reset_request);
    EXPECT_EQ(acknowledgements, 1);
}
