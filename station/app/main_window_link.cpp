#include "app/main_window.h"
#include "parameters/param_pages.h"
#include "core/ui/graph_view.h"
#include "core/ui/message_box.h"

#include "core/link/byte_transport.h"
#include "core/texts/message_texts.h"
#include "core/platform/window_messages.h"
#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_progress.h"
#include "app/station_windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWindow>
#include <QMessageBox>
#include <QPushButton>

namespace {
// How long the note about dropped receive bytes stays in status panel 0.
constexpr qint64 overflow_note_ms = 3000;

qint64 monotonic_ms() { return steady_clock().now_ms(); }

} // namespace

void TForm1::setup_link()
{
    track_last_active_popup();
    const LinkEvents *e = &link.events;
    connect(e, &LinkEvents::serial_number, this, [this](const QString &serial) {
        if (QLabel *label = ui.xlb_serial)
            label->setText(serial);
    });
    connect(e, &LinkEvents::firmware, this, [this](const FirmwareIdentity &id) {
        status_panel(4)->setText("Sensor firmware: " + id.firmware_version);
    });
    connect(e, &LinkEvents::scanned_code, this, &TForm1::handle_sensor_scan);
    connect(e, &LinkEvents::parameter_listed, this, [this](char table, int number, bool implemented) {
        ensure_parameter_pages();
        if (QWidget *box = param_control("gb", table == 'P' ? ParamTableKind::params : ParamTableKind::calib, number))
            box->setVisible(implemented);
    });
    connect(e, &LinkEvents::list_damaged, this, [this](char table, int damaged_groups) {
        show_status_note(QStringLiteral("%1 list from the sensor damaged: %2 of its entries not read")
                             .arg(table == 'P' ? QStringLiteral("Parameter") : QStringLiteral("Calibration"))
                             .arg(damaged_groups));
    });
    connect(e, &LinkEvents::sequence_started, this, &TForm1::show_connect_progress);
    connect(e, &LinkEvents::reads_planned, this, &TForm1::plan_connect_progress);
    connect(e, &LinkEvents::read_done, this, &TForm1::advance_connect_progress);
    connect(e, &LinkEvents::sequence_finished, this, &TForm1::actions_after_connecting);
    connect(e, &LinkEvents::close_message_box, this, &TForm1::press_message_box_ok);
}

QByteArray TForm1::parse_string(QByteArray buffer) { return station_.parse_string(std::move(buffer)); }

void TForm1::show_split_notes(qsizetype dropped)
{
    if (dropped > 0)
        show_status_note(QStringLiteral("Receive buffer full: %1 bytes dropped").arg(dropped));
    // A command the full ring refused is never sent: the operator hears of it.
    const int refused = link.transmitter.ring.refused;
    if (refused > refused_commands_told_) {
        refused_commands_told_ = refused;
        show_status_note(QStringLiteral("Command queue full: %1 commands not sent").arg(refused));
    }
    if (!receive_overflow_note_.isEmpty() && monotonic_ms() < receive_overflow_note_until_)
        status_panel(0)->setText(receive_overflow_note_);
    else
        status_panel(0)->setText(trqtest_errorstring);
}

void TForm1::show_status_note(const QString &text)
{
    receive_overflow_note_ = text;
    receive_overflow_note_until_ = monotonic_ms() + overflow_note_ms;
}

void TForm1::link_connecting() { station_.link_connecting(); }

void TForm1::link_connected()
{
    station_.link_connected();
    show_link_state();
}

void TForm1::link_disconnected()
{
    station_.link_disconnected();
    clear_identification();
    show_link_state();
}

void TForm1::clear_identification()
{
    link.clear_identification();
    status_panel(4)->clear();
    if (QLabel *label = ui.xlb_serial)
        label->clear();
}

void TForm1::on_link_lost()
{
    // The station has stopped the poll and the transmitter already.
    BtnDisconnectClick();
    link_disconnected();
    ++link_lost_messages_;
    if (!link_lost_box_)
        link_lost_box_ = open_message_box(this, Messages[0], "link_lost_message");
}

void TForm1::show_link_state()
{
    // The panel paints the colour of its text (LinkStatePanel).
    const LinkState state = timer1_enabled ? link.transmitter.link_state : LinkState::Off;
    // Shown twice per tick: set only when the state changed, so the status
    // bar is not repainted for nothing.
    const QString text = link_state_text(state);
    if (status_panel(3)->text() != text)
        status_panel(3)->setText(text);
}

void TForm1::actions_after_connecting()
{
    btngraphtimeClick();
    if (settings.auto_graph > 0)
        btnplayClick();
    if (settings.auto_results > 0)
        btnresultsplayClick();
    check_password(password);
    refresh_values();
    btngraphtimeClick();
    const bool angle_source = calib_params[4].Value > 0 || settings.external_angle;
    if (angle_source && settings.last_angle_selected > 0)
        btngraphangleClick();
    refresh_values();
    refresh_values();
    close_progress();
    firmware_check();
    show_unit_items();
    show_value_items();
    show_values_window_items();
    // The language file and the sensor snapshot are file work: they run
    // after the tick, whose poll step finished the sequence.
    after_connecting_pending_ = true;
    QMetaObject::invokeMethod(this, &TForm1::actions_after_connecting_files, Qt::QueuedConnection);
}

void TForm1::actions_after_connecting_files()
{
    after_connecting_pending_ = false;
    // The link went down before this ran: nothing of that sensor to show.
    if (!sensor_connected())
        return;
    // The language file may carry texts for this kind of sensor only; the
    // texts built from Messages are built again from the reloaded ones.
    loadlanguage(settings.program_language);
    if (Chart1)
        Chart1->set_title(Messages[ui.btngraphtime && !ui.btngraphtime->isEnabled() ? 80 : 81]);
    refresh_values();
    show_unit_items();
    show_value_items();
    show_values_window_items();
    save_connected_sensor_snapshot();
}

void TForm1::firmware_check()
{
    // The check never disconnects; it only tells the operator, in the box
    // the sensor's display mirrors and the sensor can close.
    const int message = firmware_check_message(link.firmware);
    if (message < 0)
        return;
    BtnStopClick();
    if (form_messagebox)
        form_messagebox->dialog(Messages[message]);
}

namespace {
// The parameter and calibration group boxes gb_pp_01..gb_pp_FE and
// gb_cp_01..gb_cp_FE the window has: each gets a share of the progress bar.
int parameter_box_count(const QHash<QString, QWidget *> &param_controls)
{
    int count = 0;
    for (auto it = param_controls.cbegin(); it != param_controls.cend(); ++it) {
        const std::optional<ParamControlRef> ref = parse_param_control_name(it.key());
        if (ref && ref->kind == QLatin1String("gb") && ref->number >= 0x01 && ref->number <= 0xFE)
            ++count;
    }
    return count;
}
} // namespace

void TForm1::show_connect_progress()
{
    if (!form_progress)
        return;
    // The parameter boxes the sensor lists are shown or hidden as the list
    // arrives, and each takes a share of the bar.
    ensure_parameter_pages();
    QProgressBar *bar = form_progress->Progressbar1;
    bar->setMinimum(0);
    bar->setMaximum(67 + parameter_box_count(ui.param_controls));
    bar->setValue(0);
    form_progress->show();
}

void TForm1::plan_connect_progress(int reads)
{
    if (form_progress)
        form_progress->Progressbar1->setMaximum(reads);
}

void TForm1::advance_connect_progress()
{
    // One step per answered read. The tick returns to the message loop right
    // after this step, so the bar is painted without a nested loop here.
    if (!form_progress)
        return;
    QProgressBar *bar = form_progress->Progressbar1;
    if (bar->value() < bar->maximum())
        bar->setValue(bar->value() + 1);
}

void TForm1::close_progress()
{
    // Hidden, not closed: closing a window also destroys its native window,
    // and the automatic save shows the bar for every curve, several times a
    // second in back-to-back tightenings; a new native window each time
    // costs work, and on the offscreen platform some 150 bytes that stay.
    if (Tform_progress *progress = form_progress.built())
        progress->hide();
}

void TForm1::press_message_box_ok()
{
    if (Tform_messagebox *box = form_messagebox.built(); box && box->isVisible())
        box->Button1Click();
}

void TForm1::handle_sensor_scan(const QString &text)
{
    if (text == "CR" || text == "ENTER") {
        // Enter goes to the station's dialog the operator used last, also
        // while another program has the focus; never to the main window.
        QWidget *target = last_active_popup();
        if (target && target->objectName() != "form_values" && target->objectName() != "form_progress") {
            target->raise();
            target->activateWindow();
            // Posted: a scan the sensor reports arrives inside the tick, and
            // the key may start an action of the dialog that waits for the
            // operator (a save dialog, a question).
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        }
        return;
    }
    if (text == "EXPORT") {
        QCoreApplication::postEvent(this, new WindowMessageEvent(WM_EXPORT));
        return;
    }
    handle_sensor_part_code(text);
}

void TForm1::track_last_active_popup()
{
    // A window of another program taking the focus leaves the last one as
    // it is; the main window becoming active again ends it.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!focus)
            return;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == focus) {
                last_active_popup_ = top == this ? nullptr : top;
                return;
            }
        }
    });
}

QWidget *TForm1::last_active_popup() const
{
    if (last_active_popup_ && last_active_popup_->isVisible())
        return last_active_popup_;
    // A modal dialog that never got the focus (no window system activation).
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != this ? modal : nullptr;
}
