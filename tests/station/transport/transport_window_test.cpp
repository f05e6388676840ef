#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "core/platform/clock.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_command_transport.h"
#include "core/transport/udp_stream.h"
#include "parameters/ui/form_settings.h"

#include "support/loopback_lan.h"
#include "support/serial_port_notifications.h"
#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <QScopeGuard>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

QList<QByteArray> stx_texts(const QList<QByteArray> &frames)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames)
        out << f.mid(1, f.size() - 2);
    return out;
}

quint16 free_udp_port()
{
    QUdpSocket s;
    s.bind(QHostAddress::AnyIPv4, 0);
    return s.localPort();
}

struct StationWithSim : brisvane_test::StationWithSim {
    void start(const sensor_sim::SimOptions &o) { start_station(o); }
};

} // namespace

TEST_F(StationWithSim, SerialConnectProbesOnceAndIdentifiesTheSensor)
{
    sensor_sim::SimOptions o;
    o.pty = true;
    start(o);
    window->settings.connect_usb_serial = "SIM000000001";
    window->BtnConnectClick();
    ASSERT_TRUE(wait_until([&] { return window->timer1_enabled; }, 60000ms)) << "the link is up";
    EXPECT_FALSE(window->findChild<QPushButton *>("BtnConnect")->isEnabled());
    EXPECT_TRUE(window->findChild<QPushButton *>("BtnDisconnect")->isEnabled());
    ASSERT_TRUE(wait_until([&] { return identified(); }, 60000ms));

    const QList<QByteArray> texts = stx_texts(sim->received());
    ASSERT_GE(texts.size(), 3);
    // One probe; a second only when the first went unanswered for its whole
    // wait, as may happen on a loaded machine.
    const qsizetype probes = texts.count("SG00");
    EXPECT_EQ(texts[0], "SG00");
    EXPECT_GE(probes, 1);
    EXPECT_LE(probes, 2);
    EXPECT_EQ(texts.mid(0, probes), QList<QByteArray>(probes, "SG00"));
    EXPECT_EQ(texts.count("XX00"), 0) << "the sensor answered: no reset";
    ASSERT_GT(texts.size(), probes);
    EXPECT_TRUE(texts[probes].startsWith("WG")) << "no SP frame on a serial line";
    EXPECT_EQ(sim->model().checksum_errors(), 0);
    for (int i = 0; i < 255; ++i) {
        EXPECT_EQ(window->params[size_t(i)].implemented, sim->model().params[size_t(i)].implemented) << i;
        if (sim->model().params[size_t(i)].implemented && i < 0xF0) {
            EXPECT_EQ(window->params[size_t(i)].Value, sim->model().params[size_t(i)].value) << i;
        }
        EXPECT_EQ(window->calib_params[size_t(i)].implemented, sim->model().calib[size_t(i)].implemented) << i;
    }

    // Disconnect closes the port and forgets the sensor.
    window->BtnDisconnectClick();
    EXPECT_FALSE(window->commfile->is_open());
    EXPECT_FALSE(window->timer1_enabled);
    EXPECT_TRUE(window->status_panel(4)->text().isEmpty());
}

TEST_F(StationWithSim, SerialResetKeepsTheWindowTurningAndTheConnectGoesOn)
{
    sensor_sim::SimOptions o = on_pty();
    o.silent = true; // answers no probe: the station resets it
    // The sensor's restart takes its own real time; the station's pauses
    // around the reset are measured against it at the program's pace.
    real_time = true;
    start(o);
    choose_serial();
    // A timer of the test's own fires only while the window thread runs its
    // event loop; the connect below is the only thing that can run it.
    int turns_while_restarting = 0;
    quint64 first_tick = 0;
    quint64 last_tick = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sim->resets() != 1 || window->commfile->is_open())
            return;
        if (turns_while_restarting++ == 0)
            first_tick = window->ticks();
        last_tick = window->ticks();
        sim->set_silent(false); // once restarted, the sensor answers
    });
    watch.start();
    window->BtnConnectClick();
    EXPECT_TRUE(window->station().connecting()) << "the connect returns at once";
    ASSERT_TRUE(wait_until([&] { return window->timer1_enabled; }, 60000ms))
        << "the link counts as made once the port reopens";
    watch.stop();
    EXPECT_GT(turns_while_restarting, 1) << "the event loop stood still while the port was closed";
    EXPECT_GT(last_tick, first_tick) << "the station's tick stood still while the sensor restarted";
    ASSERT_TRUE(wait_until([&] { return identified(); }, 60000ms));
    const QList<QByteArray> texts = stx_texts(sim->received());
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(0, 3), (QList<QByteArray>{"SG00", "SG00", "XX00"}));
    EXPECT_TRUE(texts[3].startsWith("WG")) << "the connect sequence follows the reset";
    EXPECT_EQ(sim->resets(), 1);
}

TEST_F(StationWithSim, SettingsAskedForDuringTheConnectOpenOnceItHasEnded)
{
    sensor_sim::SimOptions o = on_pty();
    o.silent = true; // the connect waits through the sensor's reset
    start(o);
    choose_serial();
    int shown_during_connect = 0;
    int shown_after_connect = 0;
    // Closes the dialog wherever it shows, and tells when it did.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!form_settings()->isVisible())
            return;
        ++(window->station().connecting() ? shown_during_connect : shown_after_connect);
        form_settings()->reject();
    });
    closer.start();
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sim->resets() != 1 || window->commfile->is_open())
            return;
        watch.stop();
        window->findChild<QAction *>(QStringLiteral("Settings1"))->trigger();
        sim->set_silent(false);
    });
    watch.start();
    window->BtnConnectClick();
    EXPECT_TRUE(wait_until([&] { return shown_after_connect == 1; }, 60000ms));
    EXPECT_TRUE(window->timer1_enabled);
    EXPECT_EQ(shown_during_connect, 0) << "the dialog opened while the connect was making the link";
}

TEST_F(StationWithSim, PtyClosedMidRunGivesOneLostMessageAndIdleCpu)
{
    sensor_sim::SimOptions o;
    o.pty = true;
    real_time = true; // the quiet after the drop lasts as long as in the program
    start(o);
    window->BtnConnectClick();
    ASSERT_TRUE(wait_until([&] { return identified(); }, 60000ms));
    sim->drop_line();
    ASSERT_TRUE(wait_until([&] { return window->link_lost_messages_shown() > 0; }, 30000ms));
    EXPECT_FALSE(window->commfile->is_open());
    EXPECT_FALSE(window->timer1_enabled);
    EXPECT_TRUE(window->findChild<QPushButton *>("BtnConnect")->isEnabled());

    // Only the tick goes on: nothing watches the dropped line, and later
    // ticks report nothing more.
    brisvane_test::SerialPortNotifications notifications;
    const quint64 ticks = window->ticks();
    ASSERT_TRUE(wait_until([&] { return window->ticks() >= ticks + 50; }, 30000ms));
    EXPECT_EQ(notifications.count(), 0) << "the event loop kept waking for the dropped line";
    EXPECT_EQ(window->link_lost_messages_shown(), 1);
}

TEST_F(StationWithSim, SensorNotAttachedIsNotPossibleAtOnce)
{
    sensor_sim::SimOptions o;
    o.pty = true;
    start(o);
    window->settings.connect_usb_serial = "NOT-ATTACHED";
    window->BtnConnectClick();
    EXPECT_FALSE(window->station().connecting()) << "nothing to wait for";
    ASSERT_TRUE(wait_until([&] { return window->connect_failed_messages_shown() == 1; }, 30000ms));
    EXPECT_FALSE(window->timer1_enabled);
    EXPECT_TRUE(sim->received().isEmpty()) << "no probes";
    auto *box = window->findChild<QMessageBox *>("connect_failed_message");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Connection to Sensor not possible!");
}

// The sensor is listed but its port does not open (on Linux usually a user
// outside the group that may use serial devices): the connect fails at once
// and says why, instead of probing and resetting a closed port.
TEST_F(StationWithSim, SerialPortThatDoesNotOpenFailsAtOnceWithTheReason)
{
    start(on_pty());
    const QString directory = brisvane_test::test_home() + "/listed-but-no-tty";
    ASSERT_TRUE(QDir().mkpath(directory)); // fails to open for root as well
    brisvane_test::present_as_usb_sensor(directory);
    choose_serial();
    QElapsedTimer clock;
    clock.start();
    window->BtnConnectClick();
    EXPECT_FALSE(window->station().connecting()) << "no probe is waited for";
    ASSERT_TRUE(wait_until([&] { return window->connect_failed_messages_shown() == 1; }, 30000ms));
    EXPECT_LT(clock.elapsed(), 900) << "no probe was waited for";
    EXPECT_FALSE(window->timer1_enabled);
    EXPECT_TRUE(sim->received().isEmpty());
    auto *box = window->findChild<QMessageBox *>("connect_failed_message");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Connection to Sensor not possible!\n" + window->commfile->error_text());
    EXPECT_TRUE(box->text().contains("Is a directory", Qt::CaseInsensitive)) << box->text().toStdString();
}

TEST_F(StationWithSim, LanConnectSendsStreamSetUpThenIdentifiesAndTakesUdpResults)
{
    sensor_sim::SimOptions o;
    o.tcp_port = 0;
    o.results = sensor_sim::StreamRoute::udp;
    start(o);
    brisvane_test::choose_loopback_lan(window->settings, sim->tcp_port());
    window->settings.connect_lan_results = 1;
    window->settings.connect_results_port = free_udp_port();
    window->BtnConnectClick();
    ASSERT_TRUE(wait_until([&] { return window->timer1_enabled; }, 60000ms));
    EXPECT_TRUE(window->resultsocket->is_open());
    EXPECT_FALSE(window->graphsocket->is_open()) << "the curve stream is off";
    ASSERT_TRUE(wait_until([&] { return identified(); }, 60000ms));
    const QList<QByteArray> &frames = sim->received();
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames[0], "\x01SP" + QByteArray::number(window->settings.connect_graph_port, 16).toUpper().rightJustified(4, '0') +
                             QByteArray::number(window->settings.connect_results_port, 16).toUpper().rightJustified(4, '0') + "\x04");
    EXPECT_TRUE(frames[1].startsWith("\x02WG"));

    // A result over UDP reaches the results buffer and the tick splits it.
    int results = 0;
    QObject::connect(&window->link.events, &LinkEvents::result_dataset, window.get(), [&] { ++results; });
    sensor_sim::TighteningPlan plan;
    plan.samples = 20;
    sim->tighten(plan);
    ASSERT_TRUE(wait_until([&] { return results == 1; }, 30000ms));
    EXPECT_EQ(window->resultsocket->dropped_datagrams(), 0);
}

TEST_F(StationWithSim, LanConnectRefusedIsNotPossible)
{
    sensor_sim::SimOptions o;
    o.tcp_port = 0;
    start(o);
    const quint16 dead_port = sim->tcp_port();
    sim->drop_line(); // nothing listens any more
    brisvane_test::choose_loopback_lan(window->settings, dead_port);
    window->BtnConnectClick();
    ASSERT_TRUE(wait_until([&] { return window->connect_failed_messages_shown() == 1; }, 30000ms));
    EXPECT_FALSE(window->timer1_enabled);
}

TEST_F(StationWithSim, SensorGoingSilentIsSentSixTimesThenReportedLostOnce)
{
    sensor_sim::SimOptions o;
    o.pty = true;
    start(o);
    window->BtnConnectClick();
    ASSERT_TRUE(wait_until([&] { return identified(); }, 60000ms));
    ASSERT_TRUE(wait_until([&] { return sim->count_of("RR") > 0; }, 30000ms));
    // From here the link's answer time-outs run on a clock the test moves,
    // a second of it in a few ticks.
    ManualClock clock;
    clock.set(steady_clock().now_ms());
    window->link.set_clock(clock);
    const auto restore_clock = qScopeGuard([&] { window->link.set_clock(steady_clock()); });
    sim->set_silent(true);
    const qsizetype before = sim->received().size();
    ASSERT_TRUE(wait_until([&] {
        clock.advance(100);
        return window->link_lost_messages_shown() > 0;
    }, 30000ms));
    const QList<QByteArray> after = sim->received().mid(before);
    // Every answer before the silence was given, so the unanswered command
    // and all its resends come after it.
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.count(after.front()), 6);
    EXPECT_EQ(after.size(), 6);
    EXPECT_FALSE(window->commfile->is_open());
    const quint64 ticks = window->ticks();
    ASSERT_TRUE(wait_until([&] { return window->ticks() >= ticks + 30; }, 30000ms));
    EXPECT_EQ(window->link_lost_messages_shown(), 1);
}

TEST_F(StationWithSim, ConnectionStateFollowsTheLinkNotTheLookOfConnect)
{
    start(on_pty());
    ASSERT_FALSE(HasFatalFailure());
    auto *time_view = window->findChild<QPushButton *>("btngraphtime");
    ASSERT_NE(time_view, nullptr);

    // Not connected while the buttons' panel is disabled (as under a window
    // that takes the input): Wipe without a curve still locks the views.
    window->findChild<QWidget *>("Panel7")->setEnabled(false);
    time_view->setEnabled(true);
    EXPECT_FALSE(window->sensor_connected());
    window->btnWipeClick();
    EXPECT_FALSE(time_view->isEnabledTo(window.get()));
    window->findChild<QWidget *>("Panel7")->setEnabled(true);

    connect_serial();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(window->sensor_connected());
    // Connected whatever Connect looks like.
    window->findChild<QPushButton *>("BtnConnect")->setEnabled(true);
    EXPECT_TRUE(window->sensor_connected());
    time_view->setEnabled(true);
    window->btnWipeClick();
    EXPECT_TRUE(time_view->isEnabledTo(window.get())) << "a connected sensor keeps its views";

    window->findChild<QPushButton *>("BtnConnect")->setEnabled(false);
    window->BtnDisconnectClick();
    EXPECT_FALSE(window->sensor_connected());
}
