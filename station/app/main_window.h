#pragma once

#include "core/curves/chart_series.h"
#include "core/curves/curve_recorder.h"
#include "core/curves/snug_torque.h"
#include "core/exchange/data_exchange.h"
#include "core/exchange/receiver_channel.h"
#include "core/station.h"
#include "core/ui/main_window_controls.h"
#include "core/ui/value_items.h"
#include "core/values/live_status.h"
#include "core/values/sensor_feedback.h"
#include "core/values/temperature_log.h"
#include "core/link/sensor_link.h"
#include "core/results/long_term_file.h"
#include "core/results/result_recorder.h"
#include "core/results/result_text_file.h"
#include "core/settings/station_settings.h"
#include "core/values/units.h"
#include "core/settings/access_codes.h"
#include "parameters/access_levels.h"
#include "parameters/device_listing.h"

#include <QColor>
#include <QLabel>
#include <QMainWindow>
#include <QMultiHash>
#include <QPointer>
#include <QString>
#include <QDateTime>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class BarcodeScanTarget;
class SerialTransport;
class TcpCommandTransport;
class UdpStream;

// The peripherals (core/peripherals/) and the larger parts, held through
// pointers or references so that the files including this header need
// neither their headers nor Qt Network.
class StationPeripherals;
struct PeripheralConfig;
class TComPort;
class IvrelUdpInput;
class MidiInput;
class AngleEncoder;
class IvrelFramer;
class ToolControllerPairing;
class FootSwitch;
class JoystickInput;
class KeyboardOutput;
class FirmwareUpdate;
struct QdasHeader;
enum class ParamTableKind;
class QHostAddress;

class QMenu;
class QAction;
class QTabWidget;
class QWidget;
class QPushButton;
class QStatusBar;
class GraphView;
class Tform_about;
class Tform_cursor;
class QTableView;
class QLineEdit;
class ResultsGridModel;
class QTimer;
class Tform_database;
class SoundPlayer;

// The station's main window. It holds the settings and, in
// `station()`, the headless station: the sensor link, its transports, the
// receive buffers, the 10 ms tick, the live status and the curves with their
// recorder and automatic saver. The window keeps the rest of the station's
// state for the run (results, peripherals) and does its own part of each
// tick when the station signals the step; it is the curves' view.
// The logic lives in headless classes; this window wires them to controls.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Every setting of the station, as the settings file keeps them. Declared
    // before the station, which holds them by reference.
    StationSettings settings;

private:
    // Declared before the names below that refer into it: they are bound when
    // the window is made.
    Station station_;

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    Station &station() { return station_; }

    // Edition number of the branding; the program main block sets it to 1.
    int DEFAULT_VENDOR = 0;

    // --- tick and start-up state (the tick's own are the station's) ---
    bool &timer_running = station_.timer_running;   // guard of the receive part of the tick
    bool &timer2_running = station_.timer2_running; // guard of the poll step
    bool &timer1_running = station_.timer1_running; // guard of the transmitter step
    bool &timer1_enabled = station_.timer1_enabled;
    bool &timer2_enabled = station_.timer2_enabled;
    bool init_done = false;
    std::array<int, results_column_count> col_widths{};

    // Receive accumulators: command stream (serial or TCP), UDP curves, UDP results.
    QByteArray &inbuffer = station_.inbuffer;
    QByteArray &graph_buffer = station_.graph_buffer;
    QByteArray &results_buffer = station_.results_buffer;

    // Branding fields (set_color).
    QString prg_name;
    QString advanced_string;

    // Status bar panel i (0..5).
    QLabel *status_panel(int i) const { return status_panels_.at(size_t(i)); }

    // The window's value and identification labels ("xlb_…", "xLabel…"),
    // found once after the pages are built; a status record sets about 25 of
    // them, and a search per record would walk the whole widget tree.
    QLabel *status_label(const char *name) const;

    // ---- Controls (core/ui/main_window_controls.h) ----
    // The controls the window's code works with, kept where they are built.
    MainWindowControls ui;
    // A control of the parameter pages by kind ("gb", "ed", ...), table and
    // number; null when the pages have none.
    QWidget *param_control(const char *kind, ParamTableKind table, int number) const;

    // Ties the parts of the station together once each has set itself up
    // (main_window_parts.cpp).
    void connect_station_parts();

    // The program's first show of the window, painted in one pass.
    void show_at_start();

    // Event handlers of the frame.
    void FormShow();
    void FormResize();
    void OnFireTimer();
    void FormClose();
    void FormDestroy();
    void OnAfterShow();

    // Number of ticks handled so far (for tests and diagnostics).
    quint64 ticks() const { return station_.ticks(); }
    Heartbeat &heartbeat() { return station_.heartbeat(); }

    // ---- Settings file (main_window_settings.cpp) ----
    // Read into and written from `settings`.
    void restore_ini_values();
    void store_ini_values();
    void Maximize(); // WM_SETMAX: the stored state was maximised
    // Whether Left Shift and Ctrl are held while the station starts (settings
    // reset); empty asks the keyboard. Tests set it.
    std::function<bool()> reset_keys_probe;
    // Set when the station closes without an operator at the screen (SIGTERM,
    // SIGINT): a failure to save the settings then goes to stderr only.
    bool quiet_close = false;
    // Set by a stop request: the program ends once the window has closed
    // (a connect still running is ended first).
    bool quit_after_close = false;
    // Times the close stored the settings (once per run).
    int settings_stores() const { return settings_stores_; }
    // True once the settings have been read; until then closing writes nothing,
    // so an early close never replaces the file with defaults.
    bool settings_restored = false;

    // ---- Message texts and language files (main_window_language.cpp) ----
    // Kind of the connected sensor: 0 torque, 1 force. Language-file lines
    // marked "T" or "F" apply only to that kind.
    int &unit_type = station_.unit_type;
    // Reads "<language>.lan" and applies it to every window and to Messages;
    // reports its own failures; then refreshes the texts built from Messages.
    void loadlanguage(const QString &language);
    // Writes master.lan for translators (beside the program, else in the
    // user's data folder); returns the path written, empty on failure.
    QString write_master_language_file();
    void createMasterLanguageFile();
    void CreateMasterLanguageFile1Click();

    // ---- Results ----
    // The results grid on the Results page (main_window_results.cpp): the
    // station's ResultHandler records every result from the sensor (rows,
    // result files, database); this section paints what it recorded and
    // runs the exports that follow a result.
    ResultHandler &result_handler = station_.result_handler;
    ResultRecorder &results = result_handler.recorder; // results.table: the grid's rows and their times
    bool &results_on = results.results_on;              // recording: a result adds a grid row
    int result_count() const { return results.table.result_count(); }
    double results_date(int row) const { return results.table.results_date(row); } // 0-based data row
    database_results_type &database_results = result_handler.database_results; // the last result from the sensor
    double manual_date = 0;                 // time stamp of the result being handled
    double result_date = 0;                 // arrival time of the last result from the sensor
    ResultTextFile &result_text_file = result_handler.result_text_file;
    LongTermResultFile &long_term_file = result_handler.long_term_file;
    // Clock of the stamps and of the result text file (date of writing, file of the day).
    std::function<QDateTime()> &results_now = result_handler.now;
    QTableView *StringGrid_results = nullptr;
    ResultsGridModel *results_model = nullptr;

    // Hand-offs of a result from the sensor that later work fills in. Each
    // runs after the receive step, so a dialog it opens never blocks the link.
    // The graph export after a result (auto_export_graph set) and the results
    // export of an export cycle (true when a workbook was written, and only
    // then is the grid cleared): app/main_window_spreadsheet_exports.cpp.
    void export_graph_after_result();
    bool export_results_cycle();

    // Handles one result from the sensor at once (see ResultHandler::handle).
    void handle_sensor_result(const QByteArray &frame, double stamp) { result_handler.handle(frame, stamp); }
    // Results waiting to be handled (a hand-off's dialog is open).
    int pending_results() const { return station_.result_handler.pending(); }
    // Paints a recorded result and runs the hand-offs after it: graph
    // export, export cycle.
    void result_recorded(const ResultRecorder::Outcome &out);

    void set_stringgrid_header();
    void clear_results();
    void restore_result_datasets(); // long-term file of cpk_scan_code into the grid
    bool delete_result_file();      // long-term file of cpk_scan_code
    void btnresultsplayClick();
    void btnresultsstopClick();
    void btnclearClick();
    void Deleteselection1Click();
    void Invalidateselection1Click();
    void Button2Click();
    void ed_result_partnoChange();
    // The popup commands follow enable_delete / enable_invalidate.
    void apply_results_menu_settings();
    // Columns 25..43 of a row were written (tool controller).
    void results_row_changed(int row);

    // ---- Edition branding (app/main_window_branding.cpp) ----
    void set_color(int vendor);
    // The about box's part of the branding, when it is built or rebranded.
    void brand_about_window(Tform_about &about) const;
    QString bd_resource; // glyph of the parameter down buttons
    QString bu_resource; // glyph of the parameter up buttons
    QColor wheel_colour; // the edition's colour of the parameter wheels' continuous mode
    QColor cellcolor = Qt::black;     // results grid fixed cells: background
    QColor cellfontcolor = Qt::black; // results grid fixed cells: text
    // Header logos and sensor data labels, created once by build_controls.
    void build_branding_controls();
    // The editions set_color applied last: the last branded one (logo and
    // firm lines) and the last one (colours); -1 before the first.
    int about_edition_ = -1;
    int about_colour_edition_ = -1;

    // ---- Sensor link ----
    // Framing, transmitter, splitter, answers, poll, connect sequence
    // (main_window_link.cpp). The protocol state lives in the station's
    // `link`; the window only wires it to controls and message boxes.
    SensorLink &link = station_.link;
    ParamTable &params = link.params;
    ParamTable &calib_params = link.calib_params;
    int supervisor = 0; // access level 0..3
    // Error text of the last error sample of the curve stream (written by the
    // curve decoding), shown in status panel 0 after every split.
    QString &trqtest_errorstring = station_.recorder.trqtest_errorstring;
    // Splits one receive buffer and returns the rest; pass the buffer by move
    // (`inbuffer = parse_string(std::move(inbuffer))`) so the consumed front
    // is released without copying the rest.
    QByteArray parse_string(QByteArray buffer);
    // The poll step and the transmitter step of the tick.
    void Timer2Timer() { station_.poll_step(); }
    void Timer1Timer() { station_.transmit_step(); }
    void add_cmd(const QByteArray &command_text) { link.add_cmd(command_text); }
    void flushcomm() { link.flushcomm(); }
    // Called by the connect and disconnect commands around the transport:
    // before it opens (tables and ring reset), once it is up (transmitter on,
    // connect sequence started), and at every disconnect (transmitter off,
    // identity forgotten, waits for the sequence ended, panels emptied).
    void link_connecting();
    void link_connected();
    void link_disconnected();
    void clear_identification();
    // The transmitter or the transport found the sensor gone: disconnect and
    // tell the operator once, without stopping the tick.
    void link_lost() { station_.report_link_lost(); }
    int link_lost_messages_shown() const { return link_lost_messages_; }
    // Status panel 3 from the transmitter's state.
    void show_link_state();

    // ---- Connect sequence and its window side (main_window_link.cpp) ----
    // The last step of the connect sequence: views, recording, access
    // level, texts, firmware check, value items, parameter snapshot.
    void actions_after_connecting();
    // Its part with file work (the language file, the sensor snapshot),
    // queued to run after the tick; pending until it ran.
    void actions_after_connecting_files();
    bool after_connecting_pending() const { return after_connecting_pending_; }
    // Tells the operator when the sensor's firmware is not the expected one.
    void firmware_check();
    // The progress dialog of the connect sequence's reads.
    void show_connect_progress();
    void plan_connect_progress(int reads);
    void advance_connect_progress();
    void close_progress();
    // The sensor's clear frame presses OK of the open message box.
    void press_message_box_ok();
    void show_values_window_items(); // lay out the values window (app/main_window_cursor.cpp)

    // ---- Peripherals ----
    // Serial-port component users: barcode scanner and part data, external
    // angle encoder, tool controller; foot switch and keyboard output
    // (main_window_peripherals.cpp). The logic lives in core/peripherals/.
    // The peripheral settings fields (`settings`) as the inputs use
    // them, with the wait limits below.
    PeripheralConfig peripheral_config() const;
    // The inputs and their ports belong to the station
    // (core/peripherals/station_peripherals.h); the names below are its parts.
    StationPeripherals &peripherals;
    std::chrono::milliseconds &parameter_file_limit; // a scanned code's parameter file
    TComPort *comport_barcode = nullptr;
    TComPort *comport_angle = nullptr;
    TComPort *ComPort_ivrel = nullptr;
    IvrelUdpInput *ivrel_in_socket = nullptr;
    MidiInput *MidiInput1 = nullptr;
    AngleEncoder &angle_encoder;
    IvrelFramer &ivrel_framer;
    ToolControllerPairing &ivrel_pairing;
    FootSwitch &foot_switch;
    JoystickInput &joystick;
    QString cpk_scan_code; // selects the long-term result file; scan_code is the values section's
    // What the connect does for the peripherals: per-connection state (codes,
    // part data), then the station opens the scanner and tool controller
    // (the station's start_connect does both steps itself).
    void peripherals_connecting();
    void clear_part_data();
    // What the station does once the link is up: MIDI foot switch, and the
    // external angle encoder when the connect sequence has finished already.
    void peripherals_link_up();
    // The external angle encoder, when it is wanted, the link is up, the
    // connect sequence has read calibration parameter 4 and that is 0 (the
    // sensor has no encoder of its own); the station's `identified` opens it.
    void open_angle_encoder();
    // Every peripheral port and the MIDI input closed (the station's
    // disconnect_sensor does it).
    void peripherals_disconnect();
    bool external_angle_in_use() const;
    // Copies the encoder's angle into `external_angle_value`, which the
    // live values and results read, and into the curve recorder's, which
    // gives it to every curve sample while the encoder is in use.
    void sync_external_angle() { station_.sync_external_angle(); }
    // The ports' input as the station takes it.
    void comport_barcodeReceiveCallBack(const QByteArray &Data);
    void comport_angleReceiveCallBack(const QByteArray &Data);
    void ComPort_ivrelReceiveCallBack(const QByteArray &Data);
    void OnIvrelReceive(const QByteArray &datagram);
    // Foot-switch poll, which the station runs first in every tick (joystick only).
    void footswitch_poll();
    // Forced part-data scans, a step of the poll while connected.
    void forced_scans();
    void MidiInput1MidiInput(const std::vector<unsigned char> &message);
    void keyboard_string(const QString &text);
    // Handles a part code the sensor reported in a display frame, after the
    // receive step (its parameter file needs the sensor's answers).
    void handle_sensor_part_code(const QString &code);
    // A text the sensor or the scanner reports as scanned: "CR" confirms the
    // last active pop-up, "EXPORT" exports, any other is a part code.
    void handle_sensor_scan(const QString &text);
    // A peripheral's port did not open (or a scanned code's parameter file is
    // missing): recording stops, the station's message box tells it.
    void peripheral_port_failed(const QString &message);
    // The station's message box, or a box of its own before that exists.
    void show_station_message(const QString &text);

    // ---- Dialog hand-offs (app/main_window_dialogs.cpp) ----
    // The error dialog's request to clear the sensor error and the digital
    // I/O window's wanted inputs are the poll's own state: the poll sends EC
    // and IS from them.
    bool &error_clear_request = link.error_clear_request;
    int32_t &digital_in_changed = link.digital_in_changed; // bits 0..15
    QString disp_message;        // text of the open message box; empty when closed
    bool scanned_toolno = false; // part data entered through the scan dialog
    bool scanned_toolname = false;
    bool scanned_batch = false;
    bool scanned_comment = false;
    // What the dialogs report, connected where the windows are created
    // (app/station_windows.cpp): the message box's text while it is
    // open, a part-data item entered in the scan dialog, an error clear asked
    // for, a digital input to flip, a text typed into the PIN dialog.
    void message_box_shown(const QString &text);
    void message_box_closed();
    void part_data_scanned(int item, const QString &text);
    void error_clear_requested();
    void digital_input_toggled(int bit);
    void pin_entered(const QString &typed, bool ctrl_and_alt); // main_window_access.cpp
    void IOStatus1Click(); // toggles the digital I/O window
    void About1Click();    // shows the about box
    // Part-data edits of the Results page and the menu items of the dialogs,
    // created once by build_controls.
    void build_dialog_controls();



    // ---- Sensor transports ----
    // Connection commands and the transports under the link
    // (main_window_connection.cpp): the sensor's serial port `commfile` with
    // its COM number, the LAN command connection and the two UDP streams,
    // all held by the station.
    std::unique_ptr<SerialTransport> &commfile = station_.commfile;
    int &connect_comport = station_.connect_comport;
    std::unique_ptr<TcpCommandTransport> &cmdsocket = station_.cmdsocket;
    std::unique_ptr<UdpStream> &graphsocket = station_.graphsocket;
    std::unique_ptr<UdpStream> &resultsocket = station_.resultsocket;
    // The USB and COM device listing the connect command asks for the
    // sensor's port; the settings dialog, its home, shows the same tables.
    DeviceListing usb_listing;
    void receive_serial_input() { station_.receive_serial_input(); }
    void BtnConnectClick();
    void BtnDisconnectClick();
    // Handlers of the three socket messages: `socket` names the socket, the
    // low half of `event` the socket event (1 = read; others are ignored).
    void OnCMDReceive(qintptr socket, qintptr event) { station_.OnCMDReceive(socket, event); }
    void OnGraphReceive(qintptr socket, qintptr event) { station_.OnGraphReceive(socket, event); }
    void OnResultReceive(qintptr socket, qintptr event) { station_.OnResultReceive(socket, event); }
    // The sensor's address as the UDP streams compare it.
    QHostAddress sensor_address() const;
    int connect_failed_messages_shown() const { return connect_failed_messages_; }

    // ---- Live values, units, sensor feedback, other programs (main_window_values.cpp) ----
    TorqueScale &torque_scale = station_.torque_scale; // selected unit and the sensor's range
    LiveStatus &live = station_.live; // values, all_values, A/D ring, external channel
    value_type &values = live.values;
    all_values_type &all_values = live.all_values;
    ResultSounds result_sounds;
    // The result sounds' player: a child of the window, so it goes before the
    // application does (a player outliving it crashes the close).
    SoundPlayer *sound_player = nullptr;
    TemperatureLog temperature_log;
    bool write_temp_log_flag = false;
    qint64 last_temp_log = 0; // monotonic ms of the last line
    double &external_angle_value = station_.external_angle_value; // angle of the external encoder
    bool auto_errorclear = false;    // no error dialog while a firmware update runs
    ReceiverChannel &receivers = station_.receivers; // other programs registered for values and samples
    DataExchangeService &data_exchange = station_.data_exchange;
    std::unique_ptr<ValueItems> value_items;
    std::unique_ptr<UnitButtons> unit_buttons;
    QString unit_string = QStringLiteral("Nm");
    double unit_factor = 1;
    QString speed_unit_string = QStringLiteral("rpm");
    QString power_unit_string = QStringLiteral("W");
    QString angle_unit_string = QString::fromUtf8("\u00B0");
    void setup_live_values();
    // One status record from the sensor ("RR" answer).
    void parse_results_cmd(QByteArrayView frame);
    // Click handler of the unit buttons (0: re-apply the current selection).
    void SelectUnit(int button_number);
    void show_unit_items();
    void show_value_items();
    // The range of calibration parameters 5 and 6 as the sensor reported it.
    void update_torque_range();
    void sendvaluemessage() { receivers.sendvaluemessage(values); }
    void sendgraphmessage(const graph_value_type &sample) { receivers.sendgraphmessage(sample); }
    // Error handling of a status record's error code.
    void handle_sensor_error(int error_code);
    bool error_dialog_open_ = false;
    QString scan_code; // part number set from outside (data-exchange folder)
    // Hand-offs other parts of the station fill in; empty until they exist.
    void export_results_requested(); // $A002 (app/main_window_spreadsheet_exports.cpp)
    std::function<void()> clear_results_and_long_term_file = [] {};
    std::function<void()> refresh_parameter_pages = [] {};

    // ---- Results database and Q-DAS export (app/main_window_exports.cpp) ----
    // The station's database writer queues each row and writes it off the tick.
    Tform_database *const database_writer = &station_.result_handler.database_writer;
    // Start-up, once the settings are read: rows an earlier run left queued
    // go out as soon as the database answers, if it is switched on.
    void open_results_database();
    // The database settings to the writer, also whether it writes at all;
    // after start-up and whenever the settings dialog stored them.
    void apply_results_database_settings();
    void btnqdasClick();
    QdasHeader qdas_header(); // part data, labels and limits the Q-DAS file takes

signals:
    // The operator chose another unit: charts and windows redraw.
    void unit_changed();
    // The station closes: what an open dialog runs (the LAN search, the
    // database test) ends now, before the disconnect and the settings store.
    void closing();

public:

    // ---- Curves and graph view (main_window_curves.cpp) ----
    // The curve model (twenty series, base units), its recorder and the
    // automatic saver are the station's; Chart1 is their view.
    CurveChart &curve_chart = station_.curve_chart;
    CurveRecorder &recorder = station_.recorder;
    SnugEditor snug{curve_chart};
    GraphView *Chart1 = nullptr;
    int export_num = 0;
    double snug_torque = 0;
    QString dropfilename;
    // Unit state the chart labels with, copied by sync_curve_inputs().
    struct CurveUnits {
        // (the sensor type is TForm1::unit_type)
        double unit_factor = 1;    // selected unit per N·m or N
        QString unit_string = "Nm";
        int global_digits = 255;   // decimals of the torque display, 255 unknown
        // (the external channel is live.ext)
    } curve_units;
    // Settings and sensor facts the graph view uses, copied from the
    // settings, the parameter tables and the unit state by sync_curve_inputs()
    // (the recorder and the saver read the settings themselves).
    struct CurveSettings {
        bool sensor_measures_angle = false; // calibration parameter 4 > 0
        bool external_angle = false;
        int trigger_mode = 0;               // parameter 2
        double window1_min = 0, window1_max = 0, window2_min = 0, window2_max = 0; // parameters 3..6 in N·m or N
        bool angle_trigger_on = false;      // parameter 7 implemented and > 0
        double angle_trigger_level = 0;     // parameter 7 as torque (get_torque), N·m or N
        double angle_min = 0, angle_max = 0; // parameters 8, 9 in tenths of a degree
    } curve_settings;
    // The curves' messages: a box with an empty caption ("curves_message")
    // and the blue banner; neither is modal, the tick may be running.
    void curves_message_box(const QString &text);
    void curves_data_drop_banner(const QString &text);
    bool curves_ask_reference(); // true: load as reference curve
    void curves_open_graph_export(bool multiple); // app/main_window_spreadsheet_exports.cpp

    void build_curve_controls();
    // Copies the settings, parameters and unit state the graph view reads
    // into curve_settings and curve_units.
    void sync_curve_inputs();
    void curves_form_show();          // start-up: export set count, time view
    // One ACK..BS frame as the splitter hands it to the station's recorder.
    void graph_sample_received(const QByteArray &frame) { recorder.handle_frame(frame); }
    // The automatic save's progress and outcome, from the station's saver.
    void automatic_save_started(int samples);
    void automatic_save_finished(const QString &path, bool written);
    // Recording stopped for lost samples: the banner, the buttons.
    void lost_samples_shown();
    bool sensor_connected() const;
    void btngraphtimeClick();
    void btngraphangleClick();
    void btngraphspeedClick();
    void btngraphpowerClick();
    void btnGraphmerivalClick();
    void btnplayClick();
    void BtnStopClick();
    void ClearDiagram();
    void btnWipeClick();
    void btnCursorClick();
    void btnzeroClick();
    void btnresetClick();
    void curves_reset_acknowledged(); // the sensor acknowledged a reset
    // A start records from 100 ms after the click on, by this clock.
    static constexpr int64_t recording_start_delay_ms = CurveRecorder::start_delay_ms;
    void set_curves_clock(const Clock &clock) { recorder.set_clock(clock); }
    // Recording is on and past its first 100 ms: samples are drawn.
    bool recording_started() const { return recorder.recording_started(); }
    void auswertung();
    void bt_br_editClick();
    void bt_br_downClick();
    void bt_br_upClick();
    void Chart1ClickSeries(int series, int index);
    bool save_graphics(const QString &path);
    void BtnOpenClick(QObject *sender);
    bool open_graph_file_into(const QString &path, SeriesSet target);
    void BtnSaveClick();
    void btnseriesMouseDown(Qt::MouseButton button);
    void btnsaveExcelClick();
    void repaint_chart();
    void update_chart_decorations(); // titles and bands before each repaint
    QString chart_left_label(double value);
    // Largest and smallest y of the torque series on the chart (the
    // decimals of torque texts while the sensor's range is unknown).
    std::pair<double, double> chart_torque_extremes() const;

    // ---- Cursor and values windows (app/main_window_cursor.cpp) ----
    bool show_cursor = false; // the cursor window is open; the chart draws its cross
    void btn_valuesClick();
    bool cursor_window_open() const;
    void close_cursor_window();
    void close_live_cursor_window(); // only when it follows the live curve
    void cursor_follow_live();       // the stored curve is about to go
    void refresh_cursor_window();    // view or data changed under it
    bool cursor_window_pick(int series, int index);
    std::optional<std::pair<double, double>> cursor_point() const; // the cross, while shown
    void lay_out_values_window();
    void values_window_text(const QString &label, const QString &text);
    void mirror_live_values_to_values_window();

    // ---- Main-window commands (app/main_window_commands.cpp) ----
    // Menus, the SET button, file drops, the wheel on the snug-point control,
    // the export request and the firmware update.
    QString program_folder; // vqboot, page files and manuals; the program's own folder
    void build_command_controls();
    void Settings1Click();
    void btn_setClick();
    void Extendedview1Click();
    void Manual1Click();
    void Update1Click();
    void OnExportReceive();
    // The first of `files` only: a graph file opens, a parameter file loads.
    void AcceptDrop(const QStringList &files);
    void WMMouseWheel(int delta);
    FirmwareUpdate &firmware_update() { return *firmware_update_; }
    // ---- Exports (app/main_window_spreadsheet_exports.cpp) ----
    // Results export to spreadsheet templates and PDF, graph export. The
    // tolerance windows' targets and deviations (a fraction) are written by
    // the parameter pages and handed to the results export's templates.
    // Who asks for a results export: the Export button (and WM_EXPORT), the
    // data-exchange command (no questions), an export cycle.
    enum class ExportSender { btnexport, Timer1, comport_barcode };
    // Runs the results export for `sender`; true when a workbook was written.
    bool btnexportClick(ExportSender sender);
    // The results export as if its button were pressed (WM_EXPORT).
    void export_results_as_button();
    void build_export_controls();
public:
    // ---- Parameter and calibration editor (app/main_window_params.cpp) ----
    // The "Parameters" and "Calibration" pages are built from the page table
    // (parameters/param_pages.h); one set of handlers serves every control
    // and finds table and number from the sender's name.
    bool refresh_running = false; // refresh_values is running: handlers change nothing
    double target1 = 0, deviation1 = 0, target2 = 0, deviation2 = 0;
    // Longest wait of the offset average and of each upload of a parameter
    // file; the waits also end when the link goes down.
    std::chrono::milliseconds &param_wait_limit = station_.param_wait_limit;
    void refresh_values();
    void ed_Change(QObject *sender);
    void ed_value_Change(QObject *sender);
    void ed_cp_03Enter();
    void cb_Change(QObject *sender);
    void jw_pp_03ValueChanged(QObject *sender, int value);
    void sb_UpClick(QObject *sender);
    void sb_DownClick(QObject *sender);
    void button_MouseDown(QObject *sender);
    // Wheel over the window: the focused sensor-parameter edit steps by one
    // raw count; true when an edit took it.
    bool FormMouseWheel(bool up);
    void sg_compensationCellsChanged(int row, int column);
    void sg_compensationEditingDone();
    void btnsetoffsetClick();
    void btnParamSaveClick();
    void btncalibsaveClick();
    void CheckBox1Click();
    void HideCalibItems(bool visible);
    Param_t &param_entry(ParamTableKind table, int number);

    // ---- Parameter files (app/main_window_param_files.cpp) ----
    bool read_params_request = false;
    QString read_params_request_filename;
    QTimer *Timer3 = nullptr; // serves read_params_request every 100 ms
    // Writes the tables and the part data; false (and a message) on failure.
    bool save_params(const QString &f);
    // Reads a parameter file, asks the operator's questions and starts the
    // station's load of its values (Station::load_param_values), which
    // returns at once; `store` follows a complete load. False (with a
    // message) when no load started. The end is shown by param_load_ended.
    bool read_params(const QString &f, bool read_calib, bool ask_update,
                     Station::StoreAfterLoad store = Station::StoreAfterLoad::None);
    void btn_param_openClick(QObject *sender);
    void btn_param_saveClick();
    void Timer3Timer();
    // "connected_sensor.kqp" in the documents folder; empty when there is none.
    static QString connected_sensor_file();
    void save_connected_sensor_snapshot();

    // ---- Access levels (app/main_window_access.cpp) ----
    QString password;              // last text confirmed in the PIN dialog (memory only)
    bool ctrl_alt_pressed = false; // Ctrl and Alt held at that moment
    EntryThrottle password_throttle;
    // Sets `supervisor` from pass and enables the pages, buttons and commands.
    void check_password(const QString &pass);
    QString generate_pin(const QString &serial) const;
    // The PIN dialog's OK: a text typed by the operator. Refused (false)
    // while the delay after wrong entries runs.
    bool enter_password(const QString &typed, bool ctrl_and_alt);
    // "Extended view": the PIN dialog modally, then the level once more.
    void extended_view();

    // The "Parameters" and "Calibration" pages are built on first use: when
    // a connect starts (its parameter list fills them), when one of them is
    // chosen, or for the master language file. Until then their state (access,
    // calibration items, branding, language) is kept and applied when built.
    void ensure_parameter_pages();

private:
    void setup_parameter_editor();
    void build_parameter_pages();
    void apply_language_to_parameter_pages();
    void brand_parameter_buttons();
    void apply_parameter_page_access(const AccessView &v);
    std::optional<AccessView> parameter_page_access_;
    std::optional<bool> calib_items_visible_;
    void set_tab_visible_in(QTabWidget *pages, const char *sheet_name, bool visible);
    void set_tab_enabled_in(QTabWidget *pages, const char *sheet_name, bool enabled);
    void connect_parameter_controls();
    void param_message(const QString &text, const char *name);
    // Tells the operator that a typed text was no number and was not taken.
    void refuse_typed_text(QLineEdit *edit, const QString &typed);
    // The ends of the station's load and offset: the pages and the messages
    // follow after the tick.
    void param_load_ended(Station::ActionEnd end, Station::ActionFailure failure);
    void offset_ended(Station::ActionEnd end, Station::ActionFailure failure);
    QStringList param_load_skipped_; // of the running load, shown at its end
    bool scanned_file_loading_ = false; // the running load serves read_params_request
    bool supervisor_code_confirmed_ = false;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    Tform_cursor *cursor_window(); // attached to the curves on first use
    QObject *cursor_attached_ = nullptr;
    static constexpr int minimum_outer_width = 1024;
    static constexpr int minimum_client_height = 492;

    void build_controls();
    void set_caption();
    void hide_manual_without_file();
    void load_custom_logo();

    std::array<QLabel *, 6> status_panels_{};
    void resolve_status_labels();
    QMultiHash<QString, QPointer<QLabel>> status_labels_;
    bool shown_once_ = false;
    bool closed_ = false;
    bool close_after_update_ = false; // a stop request came while the firmware update ran


    // ---- Results (private) ----
    void build_results_controls();
    ResultContext result_context();
    PartData part_data() const;
    void show_appended_row(bool follow_new_row);
    void show_result_count();
    void refuse_result_grid_full();
    QList<int> selected_result_rows() const;
    // Before a result is recorded: the handler's inputs from the page, and
    // whether the grid follows its last row.
    void result_arriving(double stamp);
    bool last_row_followed_ = true;
    QPointer<QWidget> grid_full_box_;
    // ---- Exports (private) ----
    void setup_exports();
    void show_database_waiting(int count);
    QPointer<QWidget> database_notice_;
    QLabel *database_waiting_label_ = nullptr;
    // ---- Peripherals (private) ----
    void setup_peripherals();
    void peripheral_message(const QString &text, const QString &name);
    // A scanned code's turn: its part data, page, dialog and parameter file.
    void scanned_line(const QByteArray &line);
    void sensor_code(const QString &code);
    void with_scan_target(const std::function<void(BarcodeScanTarget &)> &steps);
    void await_parameter_file(std::function<void()> rest);
    void tool_controller_part_number(const QString &partno);
    std::unique_ptr<KeyboardOutput> keyboard_output_;

    // ---- Sensor transports (private) ----
    // The port of the sensor with the chosen serial number; empty when none
    // is attached.
    QString serial_sensor_path();
    // The window's part of the station's connect (connected to its signals).
    void connect_station_connect();
    void show_link_up();
    void clear_connection_messages();
    void clear_result_view();
    // `reason` (the system's word on a port that does not open) follows the
    // message on a line of its own.
    void show_connect_failed(const QString &reason = {});
    void show_first_page();
    void show_connected_controls();
    void show_disconnected_controls();
    static void set_controls_enabled(std::initializer_list<QWidget *> controls, bool enabled);
    void set_tab_visible(QWidget *sheet, bool visible);
    // The window's part of each tick step (connected to the station's signals).
    void connect_station_ticks();
    void show_split_notes(qsizetype dropped);
    void on_link_lost();
    // The settings dialog asked for while a connect runs opens at its end:
    // it could change the connection the connect is making.
    bool settings_pending_ = false;
    int settings_stores_ = 0;
    void run_requests_held_by_connect();
    QPointer<QWidget> connect_failed_box_;
    int connect_failed_messages_ = 0;

    // ---- Sensor link (private) ----
    void setup_link();
    // The station's pop-up window the operator was in last (a scanned "CR"
    // confirms it); null when the main window was active since.
    void track_last_active_popup();
    QWidget *last_active_popup() const;
    QPointer<QWidget> last_active_popup_;
    QPointer<QWidget> link_lost_box_;
    int link_lost_messages_ = 0;
    bool after_connecting_pending_ = false; // the queued part of actions_after_connecting
    // A note in status panel 0 for a few seconds (dropped receive bytes, a
    // file that could not be written), before the sensor's error text returns.
    void show_status_note(const QString &text);
    int refused_commands_told_ = 0; // the command ring's refusals shown so far
    QString receive_overflow_note_;
    qint64 receive_overflow_note_until_ = 0;

    // ---- Main-window commands (private) ----
    // Makes the update and connects its signals to this window
    // (app/main_window_firmware_update.cpp).
    void make_firmware_update();
    // Keeps operator input away from this window while an update runs.
    std::unique_ptr<QObject> firmware_update_input_block_;
    std::unique_ptr<FirmwareUpdate> firmware_update_;
};

extern TForm1 *Form1;
