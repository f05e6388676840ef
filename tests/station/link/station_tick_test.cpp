// Nothing reached from the 10 ms tick waits for the operator: with the
// simulated sensor connected, a foot-switch press with no curve and a
// failing automatic graph save tell the operator without stopping the link,
// and Enter scanned at the sensor acts in the operator's dialog after the tick.
#include "core/platform/clock.h"
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/ui/tick_scope.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QScopeGuard>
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
    window->settings.footswitch_mode = 2; // a press adds the curve to the export set
    window->settings.auto_graph = 1;
    window->settings.auto_save_graph = 1;
    window->settings.auto_save_graph_path = brisvane_test::test_home() + "/no/such/folder";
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

    // The link outlives the transmitter's six-second limit with both boxes
    // open: seven seconds pass on the link's clock, moved by the test, while
    // the poll goes on.
    const Clock &station_clock = window->station().clock();
    ManualClock clock;
    clock.set(station_clock.now_ms());
    window->link.set_clock(clock);
    const auto restore_clock = qScopeGuard([&] { window->link.set_clock(station_clock); });
    const int polled = sim->count_of("RR");
    const int64_t from = clock.now_ms();
    EXPECT_TRUE(wait_until([&] {
        clock.advance(50);
        return clock.now_ms() - from >= 7000 && sim->count_of("RR") >= polled + 20;
    }, 20s)) << "the poll stalled";
    EXPECT_TRUE(window->timer1_enabled);
    EXPECT_EQ(window->link_lost_messages_shown(), 0);
    EXPECT_EQ(open_curve_messages(*window).size(), 2);
    EXPECT_EQ(TickScope::refused_dialogs(), 0);
}

TEST_F(StationTick, EnterScannedAtTheSensorOpensTheDialogsPickerOutsideTheTick)
{
    start_station(on_pty());
    ASSERT_FALSE(HasFatalFailure());
    connect_serial();
    ASSERT_FALSE(HasFatalFailure());

    // The operator last used the settings dialog, its results folder picker chosen.
    form_settings()->show();
    form_settings()->activateWindow();
    ASSERT_TRUE(wait_until([] { return QApplication::activeWindow() == form_settings(); }, 30s));
    form_settings()->AdvPageControl1->setCurrentIndex(1);
    auto *picker_button = form_settings()->findChild<QPushButton *>(QStringLiteral("Button4"));
    ASSERT_NE(picker_button, nullptr);
    picker_button->setFocus();
    ASSERT_TRUE(wait_until([&] { return picker_button->hasFocus(); }, 30s));

    // The picker waits for the operator in a loop of its own: it is watched
    // from there, and closed once seen.
    bool seen = false;
    bool opened_inside_tick = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *picker = form_settings()->findChild<QFileDialog *>(QStringLiteral("settings_folder_picker"));
        if (!picker || !picker->isVisible() || seen)
            return;
        seen = true;
        opened_inside_tick = TickScope::active();
        picker->reject();
    });
    watch.start(5);
    sim->send_display("SCR");
    ASSERT_TRUE(wait_until([&] { return seen; }, 30s));
    EXPECT_FALSE(opened_inside_tick);
    EXPECT_EQ(TickScope::refused_dialogs(), 0);
    form_settings()->Button2->click();
}

// Commands the full command ring refused are never sent: the status bar
// says how many.
TEST_F(StationTick, CommandsTheFullRingRefusedAreTold)
{
    start_station(on_pty());
    ASSERT_FALSE(HasFatalFailure());
    connect_serial();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < CommandRing::size + 10; ++i)
        window->link.transmitter.add_cmd("RR");
    const int refused = window->link.transmitter.ring.refused;
    ASSERT_GT(refused, 0);
    EXPECT_TRUE(wait_until(
        [&] { return window->status_panel(0)->text() == QString("Command queue full: %1 commands not sent").arg(refused); },
        std::chrono::milliseconds(30000)))
        << window->status_panel(0)->text().toStdString();
}

