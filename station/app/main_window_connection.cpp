#include "app/main_window.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_command_transport.h"
#include "core/ui/message_box.h"

#include "core/platform/com_port_aliases.h"
#include "core/texts/message_texts.h"
#include "core/ui/graph_view.h"
#include "app/station_windows.h"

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

QString TForm1::serial_sensor_path()
{
    const QString port_name = usb_listing.get_comport(settings.connect_usb_serial);
    if (port_name.isEmpty())
        return {};
    connect_comport = com_port_number(port_name);
    return ComPortAliases::station().path_for(connect_comport);
}

void TForm1::connect_station_connect()
{
    // Connected: the controls and views follow at once, in the tick that
    // opened the link, before its poll starts the connect sequence. The
    // messages, the encoder and the requests held by the connect come after
    // the tick.
    connect(&station_, &Station::connected, this, &TForm1::show_link_up);
    connect(&station_, &Station::stream_not_opened, this,
            [this](const QString &text) { open_message_box(this, text, "socket_error_message"); },
            Qt::QueuedConnection);
    connect(&station_, &Station::connect_failed, this, &TForm1::show_connect_failed, Qt::QueuedConnection);
    connect(&station_, &Station::connect_ended, this, &TForm1::run_requests_held_by_connect, Qt::QueuedConnection);
}

void TForm1::BtnConnectClick()
{
    // A click while a connect runs changes nothing.
    if (station_.connecting())
        return;
    clear_connection_messages();
    // Part data; the station opens the scanner and the tool controller, which
    // work even when the sensor does not answer.
    clear_part_data();
    clear_result_view();
    recorder.err_count = 0;
    // The station starts the tables, command ring, request flags and
    // receive buffers afresh, takes the connection settings and makes the
    // link; the outcome comes back as its signals.
    station_.start_connect(settings.connect_type == ConnectType::usb ? serial_sensor_path() : QString());
}

void TForm1::show_link_up()
{
    show_connected_controls();
    show_link_state();
    // The previous sensor's results go; numbering starts again.
    clear_results();
    show_first_page();
    // Re-applies the external-channel view for its button's state.
    btnGraphmerivalClick();
    btnGraphmerivalClick();
    ui.Update1->setEnabled(settings.connect_type == ConnectType::usb && supervisor > 1);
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
    // The parameter pages' handlers answer the operator again, whatever
    // state the last refresh left.
    refresh_running = false;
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
        settings.last_angle_selected = !angle_view->isHidden() && !angle_view->isEnabled() ? 1 : 0;
    }
    ui.Update1->setEnabled(false);
    status_panel(4)->clear();
    timer2_enabled = false;
    set_controls_enabled({ui.BtnConnect}, true);
    set_controls_enabled({ui.BtnDisconnect}, false);

    // Peripheral ports and transmitter off, a connect still running ended,
    // every transport closed.
    station_.disconnect_sensor();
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
    const bool set_locked = supervisor == 0 && settings.enable_set_password > 0;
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
