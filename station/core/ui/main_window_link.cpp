/*
 * Ties the sensor link to the window. setup_link installs callbacks through which the link reports
 * identity, scans, listed parameters and the end of the connect sequence. Two timer steps then
 * drive it, one polling and one transmitting, each gated by its own enable flag. Either step may
 * find the link lost; link_lost then clears both flags, runs the normal disconnect and shows a box
 * that does not block. On connect, link_connecting must empty the buffers before the transport
 * opens, and link_connected follows once it is up.
 */
#include "core/ui/main_window.h"

#include "core/link/byte_transport.h"
#include "core/texts/message_texts.h"
#include "core/platform/window_messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMessageBox>

namespace {
// How long the note about dropped receive bytes stays in status panel 0.
constexpr qint64 overflow_note_ms = 3000;

// A steady clock keeps the note's duration independent of changes to the system time.
qint64 monotonic_ms() { return steady_clock().now_ms(); }

// A message box that does not stop the caller: the tick goes on reading and
// parsing while the operator has not yet pressed OK.
QMessageBox *open_message_box(QWidget *owner, const QString &text, const char *name)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}
} // namespace

void TForm1::setup_link()
{
    LinkHooks &h = link.hooks;
    h.serial_number = [this](const QString &serial) {
        if (auto *label = findChild<QLabel *>("xlb_serial"))
            label->setText(serial);
    };
    h.firmware = [this](const FirmwareIdentity &id) {
        status_panel(4)->setText("Sensor firmware: " + id.firmware_version);
    };
    h.scanned_code = [this](const QString &text) { handle_sensor_scan(text); };
    h.parameter_listed = [this](char table, int number, bool implemented) {
        // The group box name is built from table and number: 'P' with 10 gives gb_pp_0A, and a
        // table other than 'P' gives the cp prefix. Numbers are upper-case hex, padded to two
        // digits.
        const QString control = QStringLiteral("gb_%1_").arg(table == 'P' ? "pp" : "cp") +
                                QString::number(number, 16).rightJustified(2, '0').toUpper();
        if (auto *box = findChild<QWidget *>(control))
            box->setVisible(implemented);
    };
    h.sequence_finished = [this] { after_connect_sequence(); };
}

// Works on its own copy of the buffer, so the caller must store the returned one to see what
// parsing changed.
QByteArray TForm1::parse_string(QByteArray buffer)
{
    const qsizetype dropped = link.parse_buffer(buffer);
    if (dropped > 0) {
        receive_overflow_note_ = QStringLiteral("Receive buffer full: %1 bytes dropped").arg(dropped);
        // A further drop restarts the period: dropped at 5000 ms, the note shows until just before
        // 8000 ms.
        receive_overflow_note_until_ = monotonic_ms() + overflow_note_ms;
    }
    if (!receive_overflow_note_.isEmpty() && monotonic_ms() < receive_overflow_note_until_)
        status_panel(0)->setText(receive_overflow_note_);
    else
        status_panel(0)->setText(trqtest_errorstring);
    return buffer;
}

void TForm1::Timer2Timer()
{
    if (!timer2_enabled)
        return;
    if (link.poll_step() == SensorLink::PollOutcome::LinkLost) {
        link_lost();
        // Leaves at once, because link_lost has already disconnected and the steps below belong to
        // a running link.
        return;
    }
    forced_scans();
    show_link_state();
    serve_data_exchange();
}

void TForm1::Timer1Timer()
{
    if (!timer1_enabled)
        return;
    curves_timer_step();
    if (link.transmit_step() == Transmitter::Outcome::LinkLost) {
        link_lost();
        return;
    }
    show_link_state();
    serve_data_exchange();
}

void TForm1::link_connecting()
{
    link.begin_connect();
    inbuffer.clear();
    graph_buffer.clear();
    results_buffer.clear();
    link.flushcomm();
}

void TForm1::link_connected()
{
    link.link_up();
    show_link_state();
}

void TForm1::link_disconnected()
{
    // A lost link gets here twice, through BtnDisconnectClick and then from link_lost itself, so
    // these steps must stay repeatable.
    link.link_down();
    inbuffer.clear();
    clear_identification();
    show_link_state();
}

void TForm1::clear_identification()
{
    link.clear_identification();
    status_panel(4)->clear();
    if (auto *label = findChild<QLabel *>("xlb_serial"))
        label->clear();
}

void TForm1::link_lost()
{
    // Reported once per connection: a transport error and the transmitter's
    // time-out may both find the same loss.
    if (!timer1_enabled && !timer2_enabled)
        return;
    // Cleared before the disconnect, so that a second report arriving meanwhile stops at the check
    // above.
    timer1_enabled = false;
    timer2_enabled = false;
    BtnDisconnectClick();
    link_disconnected();
    ++link_lost_messages_;
    // A box still open is kept rather than stacked, while the counter above counts this loss as
    // well.
    if (!link_lost_box_)
        link_lost_box_ = open_message_box(this, Messages[0], "link_lost_message");
}

void TForm1::show_link_state()
{
    // The panel paints the colour of its text (LinkStatePanel).
    const LinkState state = timer1_enabled ? link.transmitter.link_state : LinkState::Off;
    status_panel(3)->setText(link_state_text(state));
}

void TForm1::after_connect_sequence()
{
    // The firmware check never disconnects; it only tells the operator.
    const int message = firmware_check_message(link.firmware);
    // A negative number means there is nothing to tell. Otherwise an older box is closed first, so
    // only the current sensor's message stays.
    if (message >= 0) {
        if (firmware_box_)
            firmware_box_->close();
        firmware_box_ = open_message_box(this, Messages[message], "firmware_check_message");
    }
    if (auto_results > 0)
        btnresultsplayClick();
}

void TForm1::handle_sensor_scan(const QString &text)
{
    if (text == "CR" || text == "ENTER") {
        // Enter goes to the dialog the operator is working in, never to the
        // main window itself.
        QWidget *target = QApplication::activeModalWidget();
        // A modal dialog comes first because it blocks input to the other windows; the active
        // window is only the fallback.
        if (!target)
            target = QApplication::activeWindow();
        if (target && target != this && target->objectName() != "form_values" &&
            target->objectName() != "form_progress") {
            target->activateWindow();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers before it returns, so the event may live on the stack. The posted
            // event below is queued and deleted by Qt, so it must come from new.
            QCoreApplication::sendEvent(target, &press);
        }
        return;
    }
    if (text == "EXPORT") {
        QCoreApplication::postEvent(this, new WindowMessageEvent(WM_EXPORT));
        return;
    }
    if (on_sensor_part_code)
        on_sensor_part_code(text);
}
