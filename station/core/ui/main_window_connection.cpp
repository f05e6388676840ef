#include "core/ui/main_window.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_command_transport.h"
#include "core/ui/message_box.h"

#include "core/platform/com_port_aliases.h"
#include "core/texts/message_texts.h"
#include "core/ui/graph_view.h"
#include "parameters/ui/station_windows.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

QHostAddress TForm1::sensor_address() const { return station_.sensor_address(); }

void TForm1::set_controls_enabled(std::initializer_list<QWidget *> controls, bool enabled)
{
    // Controls of other concerns may not exist (yet); their state is skipped.
    for (QWidget *w : controls) {
        if (w)
            w->setEnabled(enabled);
    }
}

void TForm1::set_tab_visible(QWidget *sheet, bool visible)
{
    const int index = ui.PageControl1->indexOf(sheet);
    if (index >= 0)
        ui.PageControl1->setTabVisible(index, visible);
}

bool TForm1::open_serial_link()
{
    const QString port_name = usb_listing.get_comport(connect_usb_serial);
    if (port_name.isEmpty())
        return false;
    connect_comport = com_port_number(port_name);
    const QString path = ComPortAliases::station().path_for(connect_comport);
    if (path.isEmpty())
        return false;
    return station_.open_serial_link(path, [this] { return close_pending_; });
}

bool TForm1::open_lan_link()
{
    QStringList socket_errors;
    if (!station_.open_lan_link([this] { return close_pending_; }, socket_errors))
        return false;
    // A stream that cannot open is reported; the command connection stays.
    for (const QString &text : socket_errors)
        open_message_box(this, text, "socket_error_message");
    return true;
}

void TForm1::BtnConnectClick()
{
    if (connecting_)
        return;
    connecting_ = true;

    clear_connection_messages();
    // Part data, scanner and tool controller: they work even when the sensor
    // does not answer.
    peripherals_connecting();
    clear_result_view();
    // Tables, command ring, request flags and receive buffers start afresh;
    // the link takes the connection settings.
    link_connecting();
    recorder.err_count = 0;

    const bool link_up = connect_type == ConnectType::usb ? open_serial_link() : open_lan_link();
    if (!link_up || close_pending_) {
        // A close during the handshake ends the connect without a message.
        commfile->close();
        cmdsocket->close();
        link.set_transport(nullptr);
        if (!close_pending_)
            show_connect_failed(station_.connect_failure_reason());
        connecting_ = false;
        run_requests_held_by_connect();
        return;
    }
    station_.enable_transmitter();
    show_connected_controls();
    link_connected(); // the poll starts with the connect sequence
    station_.enable_poll();
    // The previous sensor's results go; numbering starts again.
    clear_results();
    show_first_page();
    // Re-applies the external-channel view for its button's state.
    btnGraphmerivalClick();
    btnGraphmerivalClick();
    ui.Update1->setEnabled(connect_type == ConnectType::usb && supervisor > 1);
    // MIDI foot switch, then the angle encoder once the sequence has read calibration parameter 4.
    peripherals_link_up();
    connecting_ = false;
    run_requests_held_by_connect();
}

void TForm1::clear_connection_messages()
{
    disp_message.clear();
    link.transmitter.disp_command.clear();
    graph_buffer.clear();
    results_buffer.clear();
}

void TForm1::clear_result_view()
{
    if (QLabel *result = status_label("xlb_result")) {
        result->setText(QString());
        QPalette p = result->palette();
        p.setColor(QPalette::Window, palette().color(QPalette::Button));
        result->setPalette(p);
    }
    // Torque over angle and the reference snug markers wait for the sensor's abilities.
    Chart1->set_series_visible(1, false);
    Chart1->set_series_visible(17, false);
}

void TForm1::show_connect_failed(const QString &reason)
{
    ++connect_failed_messages_;
    if (connect_failed_box_)
        return;
    const QString text = reason.isEmpty() ? Messages[1] : Messages[1] + QLatin1Char('\n') + reason;
    connect_failed_box_ = open_message_box(this, text, "connect_failed_message", Qt::WindowModal);
}

void TForm1::show_first_page()
{
    ui.PageControl1->setCurrentIndex(0);
}

void TForm1::show_connected_controls()
{
    set_controls_enabled({ui.btn_set}, false);
    ui.Settings1->setEnabled(false);
    set_controls_enabled({ui.BtnConnect}, false);
    set_controls_enabled({ui.BtnDisconnect}, true);
    close_cursor_window();
    set_tab_visible(ui.TabSheet3, true);
    show_first_page();
    BtnStopClick();
    // The cursor measures against a reference curve only.
    set_controls_enabled({ui.btnCursor}, !curve_chart.series(4).empty());
    set_controls_enabled({ui.btnplay}, true);
    set_controls_enabled({ui.BtnStop}, false);
    set_controls_enabled({ui.BtnSave, ui.btnsaveExcel, ui.BtnOpen, ui.btnWipe, ui.btnexport, ui.btnqdas, ui.btnclear,
                          ui.btnresultsplay, ui.btnzero, ui.btnreset},
                         true);
    set_controls_enabled({ui.btnresultsstop}, false);
}

void TForm1::BtnDisconnectClick()
{
    // The view the operator last used, for the next connect. At start-up and
    // close (init_done false) the stored value stays.
    if (init_done) {
        const QWidget *angle_view = ui.btngraphangle;
        last_angle_selected = !angle_view->isHidden() && !angle_view->isEnabled() ? 1 : 0;
    }
    ui.Update1->setEnabled(false);
    status_panel(4)->clear();
    timer2_enabled = false;
    set_controls_enabled({ui.BtnConnect}, true);
    set_controls_enabled({ui.BtnDisconnect}, false);
    peripherals_disconnect();

    timer1_enabled = false;
    station_.close_transports();
    // Transmitter stopped (queue counts as empty), store requests dropped,
    // sequence waits ended, firmware version and serial number forgotten,
    // command buffer emptied, link state panel cleared.
    link_disconnected();

    show_disconnected_controls();
    close_progress();
    refresh_values();

    // The snapshot describes a sensor that is no longer there.
    const QString snapshot = connected_sensor_file();
    if (!snapshot.isEmpty() && QFile::exists(snapshot))
        QFile::remove(snapshot);
}

void TForm1::show_disconnected_controls()
{
    const bool set_locked = supervisor == 0 && enable_set_password > 0;
    set_controls_enabled({ui.btn_set}, !set_locked);
    ui.Settings1->setEnabled(!set_locked);
    set_tab_visible(ui.TabSheet3, false);
    set_tab_visible(ui.TabSheet4, false);
    BtnStopClick();
    set_controls_enabled({ui.btnCursor}, false);
    close_cursor_window();
    set_controls_enabled({ui.btnplay, ui.BtnStop}, false);
    set_controls_enabled({ui.BtnOpen}, true);
    // What is on the chart and in the grid can still be saved and exported.
    if (curve_chart.series(1).empty())
        set_controls_enabled({ui.BtnSave}, false);
    set_controls_enabled({ui.btnWipe}, true);
    if (!results.table.holds_results())
        set_controls_enabled({ui.btnexport, ui.btnqdas, ui.btnclear}, false);
    set_controls_enabled({ui.btnzero, ui.btnreset}, false);
    if (curve_chart.series(3).empty() && curve_chart.series(1).empty())
        set_controls_enabled({ui.btngraphtime, ui.btngraphangle, ui.btngraphspeed, ui.btngraphpower}, false);
    set_controls_enabled({ui.btnresultsplay, ui.btnresultsstop}, false);
}
