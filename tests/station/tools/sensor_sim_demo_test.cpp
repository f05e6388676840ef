// The demo scenario a newcomer first sees, run by the simulated sensor
// against the station: every verdict agrees with the sensor's own windows,
// and the live values show what the results grid shows.
#include "core/texts/message_texts.h"
#include "app/main_window.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <set>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

struct DemoScenario : brisvane_test::StationWithSim {
    void SetUp() override
    {
        start_station(on_pty());
        if (HasFatalFailure())
            return;
        connect_serial();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(window->results_on) << "recording starts after connecting";
        // Started once the station listens, so its first tightening is not lost.
        QString error;
        ASSERT_TRUE(sim->start_script(brisvane_test::read_file(brisvane_test::data_path("../../tools/sensor-sim/demo.sim")),
                                      &error))
            << error.toStdString();
    }
    QString cell(int row, int column) const { return window->results.table.row(row)[size_t(column)]; }
    QString label(const char *name) const
    {
        const auto *l = window->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
    // The verdict the sensor's windows, as the station read its parameters,
    // give a peak and an angle from the trigger level (positive tightenings
    // in trigger mode 1, the mode of the demo's sensor; the angle window
    // once the torque has reached the angle trigger level).
    int verdict(double peak, double angle_from_trigger) const
    {
        const TorqueScale &scale = window->torque_scale;
        if (peak > scale.get_torque(window->params[param_no::window1_max].Value))
            return 2;
        if (peak < scale.get_torque(window->params[param_no::window1_min].Value))
            return 3;
        const bool angle_window = window->params[param_no::angle_trigger_level].Value > 0 &&
                                  window->calib_params[calib_no::encoder_resolution].Value > 0;
        if (angle_window && angle_from_trigger > window->params[param_no::max_angle].Value / 10.0)
            return 6;
        if (angle_window && angle_from_trigger < window->params[param_no::min_angle].Value / 10.0)
            return 7;
        return 0;
    }
};

} // namespace

TEST_F(DemoScenario, EveryVerdictAgreesWithTheSensorsWindowsAndTheLiveValues)
{
    ASSERT_EQ(window->params[param_no::trigger_mode].Value, 1) << "the demo's sensor judges positive tightenings";
    std::set<int> verdicts;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_TRUE(wait_until([&] { return window->result_count() > row && window->pending_results() == 0; }, 30s));
        const double peak = cell(row, 3).toDouble();
        const double angle_from_trigger = cell(row, 16).toDouble();
        const QString code_text = cell(row, 9);
        ASSERT_TRUE(code_text.startsWith("0x")) << code_text.toStdString();
        const int code = code_text.mid(2).toInt(nullptr, 16);
        EXPECT_EQ(code, verdict(peak, angle_from_trigger))
            << "peak " << peak << " " << cell(row, 6).toStdString() << ", angle from trigger " << angle_from_trigger;
        verdicts.insert(code);

        // The live values stay on the finished tightening until the next one.
        const QString average = cell(row, 5) + " " + cell(row, 6);
        EXPECT_TRUE(wait_until([&] { return label("xlb_result") == Messages[400 + code] && label("xLabel3") == average; },
                               3s))
            << "live result \"" << label("xlb_result").toStdString() << "\", average \""
            << label("xLabel3").toStdString() << "\"; the grid's row: " << Messages[400 + code].toStdString() << ", "
            << average.toStdString();
        EXPECT_EQ(label("xLabel2"), cell(row, 3) + " " + cell(row, 6)) << "live peak";
    }
    EXPECT_EQ(verdicts.size(), 2u) << "the demo shows an OK and a not-OK tightening";
}
