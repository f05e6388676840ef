// The connect and disconnect commands as an operator meets them: settings
// set in the main window's own fields, the Connect and Disconnect buttons
// clicked, the simulated sensor on a pseudo-terminal, and what the windows
// show afterwards.
#include "core/texts/message_texts.h"
#include "core/ui/graph_view.h"
#include "app/main_window.h"
#include "parameters/ui/form_dio.h"
#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_progress.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <ostream>

#include <functional>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Runs a table of cases through one parameterized test. SetUp starts the station on the
// pseudo-terminal and chooses the serial link, the case's prepare then changes settings or the
// simulated sensor, connect() clicks the button and waits for the identification, and the case's
// check looks at widgets, station state and frames the sensor received. While it waits, connect()
// samples the progress dialog and status panel into the fixture, because a check runs too late to
// see what was shown only on the way.
class ConnectThroughTheWindow;
using Station = ConnectThroughTheWindow;

struct ConnectCase {
    const char *name;
    std::function<void(Station &)> prepare; // settings and sensor, before the connect
    std::function<void(Station &)> check;   // after the connect sequence has finished
};

// The case by its name, not by its bytes (which hold addresses).
void PrintTo(const ConnectCase &c, std::ostream *os) { *os << c.name; }

// The station on the shared fixture, connecting over the pty; the cases
// below reach its window and sensor.
class ConnectThroughTheWindow : public brisvane_test::StationWithSim, public ::testing::WithParamInterface<ConnectCase> {
public:
    using StationWithSim::sim;
    using StationWithSim::window;
    // These samples are not reset by connect(), so a case that connects twice sees both connects
    // merged.
    bool progress_seen = false;
    int progress_peak = 0;
    QString status_note; // the last text status panel 0 showed during the connect

    void SetUp() override
    {
        start_station(on_pty());
        choose_serial();
    }

    // Looks up by exact object name, case included ("btnplay" but "BtnStop"). findChild gives null
    // for an unknown name and callers use the pointer at once, so a renamed button crashes the
    // case instead of failing it.
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(name); }

    // Clicks Connect and waits for the connect sequence to finish, noting
    // what the progress dialog showed on the way.
    bool connect()
    {
        button("BtnConnect")->click();
        // The condition doubles as the sampler: it records first and tests identified() last, so
        // the final pass is recorded too. Anything shown only between two evaluations goes
        // unnoticed.
        return wait_until(
            [&] {
                progress_seen = progress_seen || form_progress->isVisible();
                progress_peak = std::max(progress_peak, form_progress->Progressbar1->value());
                // Empty texts are skipped so that clearing the panel later in the connect does not
                // wipe the note.
                if (!window->status_panel(0)->text().isEmpty())
                    status_note = window->status_panel(0)->text();
                return identified();
            },
            60s);
    }
    void disconnect() { button("BtnDisconnect")->click(); }
    // The poll runs on: a few more status requests reached the sensor.
    bool polls_on(int more)
    {
        // The count is cumulative and already includes polls from before the call, so the target
        // is relative: with 140 counted and 20 more wanted, the wait ends at 160.
        const int polled = sim->count_of("RR");
        return wait_until([&] { return sim->count_of("RR") >= polled + more; }, 30s);
    }
};

// Valid only while connected, when exactly one of Play and Stop is enabled. After a disconnect
// both are disabled, which the disconnect case checks by itself.
void expect_recording(Station &s, bool on)
{
    EXPECT_EQ(s.window->recorder.graph_on, on);
    EXPECT_EQ(s.button("btnplay")->isEnabled(), !on);
    EXPECT_EQ(s.button("BtnStop")->isEnabled(), on);
}

void use_old_firmware(Station &s)
{
    s.sim->model().firmware = "V3.10.99";
    // Recording is asked for on purpose: without it, the check that recording is off would pass
    // even if the firmware check did nothing.
    s.window->settings.auto_graph = 1;
}

// One character of the sensor's list answer (PG00FF or CG00FF) damaged on
// the line: the middle of its data, which lies inside one number group.
void damage_list_answer(Station &s, const QByteArray &list_command)
{
    // The command is captured by value because the handler outlives this call. The sensor is also
    // the context object, so the connection ends with it.
    QObject::connect(s.sim.get(), &sensor_sim::SensorSim::frame_received, s.sim.get(),
                     [&s, list_command](const QByteArray &frame) {
                         // Set anew for each frame: true for the list request, false again at the
                         // next other command, so the single reads that follow are answered
                         // undamaged.
                         s.sim->options().garble = frame.contains(list_command);
                     });
}

// The station's table lost exactly one of the sensor's entries to the
// damaged group, which read as entry 0; all the others are read singly.
void expect_one_entry_lost(Station &s, const ParamTable &station, const sensor_sim::ParamTable &sensor,
                           const char *read_command, const QString &note)
{
    int lost = 0, extra = 0, sensor_count = 0;
    for (int i = 0; i < 255; ++i) {
        sensor_count += sensor[size_t(i)].implemented;
        lost += sensor[size_t(i)].implemented && !station[size_t(i)].implemented;
        // Entry 0 is exempt because the damaged group reads as 0. If the group for entry 12 is
        // hit, entry 12 counts as lost and entry 0 appears in the station's table without counting
        // as extra.
        extra += !sensor[size_t(i)].implemented && station[size_t(i)].implemented && i != 0;
    }
    // Guards against a nearly empty sensor table, with which the counts below would prove little.
    ASSERT_GT(sensor_count, 10);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(extra, 0);
    EXPECT_TRUE(station[0].implemented) << "the damaged group counts as 0";
    int read_singly = 0;
    for (const QByteArray &frame : s.sim->received())
        read_singly += frame.size() > 7 && frame.mid(1, 2) == read_command && frame.mid(3, 4) != "00FF";
    // Characters 1 and 2 of a frame are the command and 3 to 6 the entry, where 00FF asks for the
    // whole list. With 40 implemented entries at least 39 single reads are due; repeats are
    // allowed, hence no exact count.
    EXPECT_GE(read_singly, sensor_count - 1);
    EXPECT_EQ(s.status_note, note);
}

// A new case needs only a row here. Its name becomes part of the test's name, so it must be unique
// and hold only letters, digits or underscores.
const ConnectCase connect_cases[] = {
    {"DamagedParameterListLosesOnlyTheDamagedEntry", [](Station &s) { damage_list_answer(s, "PG00FF"); },
     [](Station &s) {
         expect_one_entry_lost(s, s.window->link.params, s.sim->model().params, "PG",
                               "Parameter list from the sensor damaged: 1 of its entries not read");
     }},
    {"DamagedCalibrationListLosesOnlyTheDamagedEntry", [](Station &s) { damage_list_answer(s, "CG00FF"); },
     [](Station &s) {
         expect_one_entry_lost(s, s.window->link.calib_params, s.sim->model().calib, "CG",
                               "Calibration list from the sensor damaged: 1 of its entries not read");
     }},
    {"AutoGraphStartsRecording", [](Station &s) { s.window->settings.auto_graph = 1; },
     [](Station &s) { expect_recording(s, true); }},
    {"NoAutoGraphLeavesRecordingOff", [](Station &s) { s.window->settings.auto_graph = 0; },
     [](Station &s) { expect_recording(s, false); }},
    {"WantedInputsReachTheSensorWhenTransmitted", [](Station &s) { s.window->settings.transmit_digital_in = true; },
     [](Station &s) {
         // Index 2 is bit 2, so the click wants the value 1 << 2 = 4, sent as IS0004.
         QTest::mouseClick(form_dio->pn_in[2], Qt::LeftButton);
         ASSERT_TRUE(wait_until([&] { return s.sim->model().live.digital_in == 4; }, 30s));
         EXPECT_GE(s.sim->count_of("IS0004"), 1);
     }},
    {"WantedInputsStayWhenNotTransmitted", [](Station &s) { s.window->settings.transmit_digital_in = false; },
     [](Station &s) {
         QTest::mouseClick(form_dio->pn_in[2], Qt::LeftButton);
         // A command that must not come cannot be waited for; twenty further polls give it ample
         // chance to appear first.
         ASSERT_TRUE(s.polls_on(20));
         EXPECT_EQ(s.sim->count_of("IS"), 0);
     }},
    {"AngleSensorShowsTheAngleBox", [](Station &s) { s.window->settings.visible_values_main = 0x1F; },
     [](Station &s) { EXPECT_FALSE(s.window->findChild<QGroupBox *>("gb3")->isHidden()); }},
    {"SensorWithoutAngleHidesTheAngleBox",
     [](Station &s) {
         s.window->settings.visible_values_main = 0x1F;
         // The display mask equals that of the case above, so only this calibration value can
         // account for the hidden box.
         s.sim->model().calib[4].value = 0;
     },
     [](Station &s) { EXPECT_TRUE(s.window->findChild<QGroupBox *>("gb3")->isHidden()); }},
    {"OldFirmwareStopsRecordingAndSaysSoInTheMessageBox", use_old_firmware,
     [](Station &s) {
         ASSERT_TRUE(form_messagebox->isVisible());
         EXPECT_EQ(form_messagebox->Label1->text(), Messages[14]);
         EXPECT_EQ(s.window->disp_message, Messages[14]);
         expect_recording(s, false);
         EXPECT_TRUE(s.window->timer1_enabled) << "the firmware check keeps the link";
     }},
    {"SensorClearFrameClosesTheMessageBox", use_old_firmware,
     [](Station &s) {
         ASSERT_TRUE(form_messagebox->isVisible());
         s.sim->send_display("C");
         ASSERT_TRUE(wait_until([] { return !form_messagebox->isVisible(); }, 30s));
         EXPECT_TRUE(s.window->disp_message.isEmpty());
     }},
    {"ProgressDialogFollowsTheReadsAndCloses", [](Station &) {},
     [](Station &s) {
         EXPECT_TRUE(s.progress_seen);
         EXPECT_EQ(s.progress_peak, s.window->link.get_params_set_count());
         // Keeps the comparison above from passing as 0 == 0.
         EXPECT_GT(s.progress_peak, 0);
         EXPECT_FALSE(form_progress->isVisible());
     }},
    {"ReconnectEmptiesTheGrid", [](Station &s) { s.window->settings.auto_results = 1; },
     [](Station &s) {
         sensor_sim::Result r;
         r.peak = 12.5;
         s.sim->send_result(r);
         ASSERT_TRUE(wait_until([&] { return s.window->result_count() == 1; }, 30s));
         s.disconnect();
         EXPECT_EQ(s.window->result_count(), 1) << "the results stay until the next connect";
         EXPECT_TRUE(s.button("btnclear")->isEnabled());
         ASSERT_TRUE(s.connect());
         EXPECT_EQ(s.window->result_count(), 0);
         // The cell text is checked as well, since a count of 0 alone would not show that the old
         // row was emptied.
         EXPECT_TRUE(s.window->results.table.row(0)[1].isEmpty());
     }},
    {"DisconnectStopsRecordingAndReconnectOffersPlay", [](Station &s) { s.window->settings.auto_graph = 0; },
     [](Station &s) {
         s.button("btnplay")->click();
         ASSERT_TRUE(s.window->recorder.graph_on);
         s.disconnect();
         EXPECT_FALSE(s.window->recorder.graph_on);
         EXPECT_FALSE(s.button("btnplay")->isEnabled());
         EXPECT_FALSE(s.button("BtnStop")->isEnabled());
         ASSERT_TRUE(s.connect());
         expect_recording(s, false);
         // Clicks act synchronously, so Play and Stop can follow each other without a wait.
         s.button("btnplay")->click();
         s.button("BtnStop")->click();
         expect_recording(s, false);
     }},
    {"ForceOnTheExternalChannelRetitlesItsOverlay", [](Station &) {},
     [](Station &s) {
         s.button("btnGraphmerival")->click(); // the overlay shown
         // The simulated sensor's channel measures torque at first.
         ASSERT_TRUE(wait_until([&] { return s.window->live.ext.kind == 'T'; }, 30s));
         EXPECT_TRUE(s.window->Chart1->yAxis2->label().startsWith(Messages[46]));
         s.sim->set_value("ext_kind", "F");
         ASSERT_TRUE(wait_until([&] { return s.window->live.ext.kind == 'F'; }, 30s));
         // Read without a further wait: the title has to change together with the kind.
         const QString title = s.window->Chart1->yAxis2->label();
         EXPECT_TRUE(title.startsWith(Messages[47])) << title.toStdString();
         EXPECT_TRUE(s.window->Chart1->series_visible(14)) << "still shown over time";
     }},
    {"ScannedEnterConfirmsTheLastDialogWhileAnotherProgramHasTheFocus", [](Station &) {},
     [](Station &s) {
         form_messagebox->dialog("Scan ENTER to go on");
         // The box must have been the active window before the focus leaves, or it would not count
         // as the last dialog.
         form_messagebox->activateWindow();
         ASSERT_TRUE(wait_until([] { return QApplication::activeWindow() == form_messagebox; }, 30s));
         QWindow other_program; // a window no widget of the station owns
         other_program.show();
         other_program.requestActivate();
         ASSERT_TRUE(wait_until([&] { return QGuiApplication::focusWindow() == &other_program; }, 30s));
         // No key event is sent to any window, so only the sensor's frame can close the box.
         s.sim->send_display("SENTER");
         EXPECT_TRUE(wait_until([] { return !form_messagebox->isVisible(); }, 30s));
     }},
};

TEST_P(ConnectThroughTheWindow, ShowsWhatTheSettingsAndTheSensorAskFor)
{
    GetParam().prepare(*this);
    // A failed connect ends the test here, so a check can rely on an identified sensor.
    ASSERT_TRUE(connect());
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectThroughTheWindow, ::testing::ValuesIn(connect_cases),
                         [](const ::testing::TestParamInfo<ConnectCase> &case_info) { return case_info.param.name; });

} // namespace
