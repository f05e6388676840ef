// Nothing reached from the 10 ms tick waits for the operator: with the
// simulated sensor connected, a foot-switch press with no curve and a
// failing automatic graph save tell the operator without stopping the link.
#include "core/texts/message_texts.h"
#include "core/ui/main_window.h"
#include "core/ui/tick_scope.h"
#include "parameters/ui/station_windows.h"

#include "sensor_sim.h"
#include "support/simulated_usb_sensor.h"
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

} // namespace

TEST(StationTick, FootSwitchWithoutCurveAndFailingAutomaticSaveKeepTheLink)
{
    Messages.assign_defaults();
    sensor_sim::SimOptions o;
    o.pty = true;
    sensor_sim::SensorSim sim(o);
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    brisvane_test::present_as_usb_sensor(sim.pty_path());
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    create_station_windows();
    window->heartbeat().start();
    window->connect_type = ConnectType::usb;
    window->connect_usb_serial = "SIM000000001";
    window->footswitch_mode = 2; // a press adds the curve to the export set
    window->auto_graph = 1;
    window->auto_save_graph = 1;
    window->auto_save_graph_path = brisvane_test::test_home() + "/no/such/folder";
    window->findChild<QPushButton *>("BtnConnect")->click();
    ASSERT_TRUE(wait_until([&] { return window->timer2_enabled && !window->link.sequence_running(); }, 15s));

    // No curve yet: the press says so.
    window->MidiInput1MidiInput({0xB0, 1, 0x7F});
    window->MidiInput1MidiInput({0xB0, 1, 0x00});
    ASSERT_TRUE(wait_until([&] { return open_curve_messages(*window).contains(Messages[6]); }, 3s));

    // A finished curve that cannot be saved says so from the transmitter step.
    ASSERT_TRUE(wait_until([&] { return window->recording_started(); }, 2s));
    sensor_sim::TighteningPlan plan;
    plan.samples = 100;
    sim.tighten(plan);
    ASSERT_TRUE(wait_until([&] { return open_curve_messages(*window).contains(Messages[5]); }, 5s));

    // The link outlives the transmitter's six-second limit with both boxes open.
    const int polled = sim.count_of("RR");
    EXPECT_TRUE(wait_until([&] { return sim.count_of("RR") >= polled + 350; }, 20s)) << "the poll stalled";
    EXPECT_TRUE(window->timer1_enabled);
    EXPECT_EQ(window->link_lost_messages_shown(), 0);
    EXPECT_EQ(open_curve_messages(*window).size(), 2);
    EXPECT_EQ(TickScope::refused_dialogs(), 0);

    window->BtnDisconnectClick();
    destroy_station_windows();
    Form1 = nullptr;
    window.reset();
    qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
}
