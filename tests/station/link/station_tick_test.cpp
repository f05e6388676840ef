// Nothing reached from the 10 ms tick waits for the operator: with the
// simulated sensor connected, a foot-switch press with no curve and a
// failing automatic graph save tell the operator without stopping the link.
#include "core/texts/message_texts.h"
#include "core/ui/main_window.h"
#include "core/ui/tick_scope.h"
#include "parameters/ui/station_windows.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

QStringList open_curve_messages(const TForm1 &window)
{
    QStringList texts;
    for (const QMessageBox *box : window.findChildren<QMessageBox *>("curves_message"))
        if (box->isVisible())
            texts << box->text();
    return texts;
}

using StationTick = brisvane_test::StationWithSim;

} // namespace

TEST_F(StationTick, FootSwitchWithoutCurveAndFailingAutomaticSaveKeepTheLink)
{
    start_station(on_pty());
    ASSERT_FALSE(HasFatalFailure());
    window->footswitch_mode = 2; // a press adds the curve to the export set
    window->auto_graph = 1;
    window->auto_save_graph = 1;
    window->auto_save_graph_path = brisvane_test::test_home() + "/no/such/folder";
    connect_serial();
    ASSERT_FALSE(HasFatalFailure());

    // No curve yet: the press says so.
    window->MidiInput1MidiInput({0xB0, 1, 0x7F});
    window->MidiInput1MidiInput({0xB0, 1, 0x00});
    ASSERT_TRUE(wait_until([&] { return open_curve_messages(*window).contains(Messages[6]); }, 30s));

    // A finished curve that cannot be saved says so from the transmitter step.
    ASSERT_TRUE(wait_until([&] { return window->recording_started(); }, 30s));
    sensor_sim::TighteningPlan plan;
    plan.samples = 100;
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return open_curve_messages(*window).contains(Messages[5]); }, 30s));

    // The link outlives the transmitter's six-second limit with both boxes open.
    const int polled = sim->count_of("RR");
    EXPECT_TRUE(wait_until([&] { return sim->count_of("RR") >= polled + 350; }, 20s)) << "the poll stalled";
    EXPECT_TRUE(window->timer1_enabled);
    EXPECT_EQ(window->link_lost_messages_shown(), 0);
    EXPECT_EQ(open_curve_messages(*window).size(), 2);
    EXPECT_EQ(TickScope::refused_dialogs(), 0);
}
