#pragma once

#include "core/curves/automatic_save.h"
#include "core/curves/chart_series.h"
#include "core/curves/curve_recorder.h"
#include "core/exchange/data_exchange.h"
#include "core/exchange/receiver_channel.h"
#include "core/heartbeat.h"
#include "core/link/param_upload.h"
#include "core/link/sensor_link.h"
#include "core/platform/clock.h"
#include "core/transport/serial_connect.h"
#include "core/values/offset_average.h"
#include "core/results/result_handler.h"
#include "core/values/live_status.h"
#include "core/values/units.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QHostAddress;
class SerialTransport;
class StationPeripherals;
class TcpCommandTransport;
class UdpStream;
struct StationSettings;

// The measuring station without its windows: the sensor link, the
// transports under it (the serial port, the LAN command connection and the
// two UDP streams), their receive buffers, the 10 ms heartbeat with its
// tick, and the handling of the results (grid rows, result files, the
// results database). The settings belong to the owner and are read where
// they apply.
//
// The tick reads and splits the input, takes the running connect's next
// step, then runs the poll step and the transmitter step. Input, poll and
// transmitter each run behind their own guard (a pumped wait inside one step
// lets nested ticks run the other steps, never the same one twice). Work of
// the parts the station does not hold yet runs at fixed points of the tick
// through the signals below, connected directly, so the order of a tick is
// the same with or without a window.
//
// The parameter-file load and the offset average are states of the station
// that the tick moves on (before its poll step and after its transmitter
// step): a start returns at once, the end comes as a signal (see
// ActionEnd), never inside a nested event loop.
//
// A curve sample goes from the transport through the link's split to the
// recorder, which draws it into the chart data and signals the sample, the
// curve's end and its save; the automatic saver writes a copy off the tick.
//
// The peripherals (scanner, angle encoder, tool controller, foot switch) and
// the data-exchange folder are the station's too: the joystick is polled
// first in the tick, the folder served before the transmitter sends, and a
// scanned code that waits for its parameter file goes on after the tick.
class Station : public QObject {
    Q_OBJECT
public:
    // How a long action ended.
    enum class ActionEnd {
        Done,
        Failed,  // see ActionFailure
        Aborted, // abort_actions: the station closes
    };
    Q_ENUM(ActionEnd)
    enum class ActionFailure {
        None,
        LinkLost,  // the poll stopped: the sensor is gone or was disconnected
        TimeLimit, // a wait passed param_wait_limit
    };
    Q_ENUM(ActionFailure)
    // The store command a load asks for once every value is queued.
    enum class StoreAfterLoad { None, Parameters, Calibration };
    enum class OffsetStart {
        Started,
        Running,       // one runs already: this click does nothing
        NoCalibration, // calibration parameter 0 is 0: no deviation to take
    };

    explicit Station(StationSettings &settings, QObject *parent = nullptr);
    ~Station() override;

    StationSettings &settings() { return settings_; }
    // Every time-out of the link, the connect and the station's actions, and
    // the start of a recording, are measured on this clock.
    void set_clock(const Clock &clock)
    {
        clock_ = &clock;
        link.set_clock(clock);
        recorder.set_clock(clock);
        result_handler.recorder.tool_controller.set_clock(clock);
        data_exchange.set_clock(clock);
        set_peripherals_clock(clock);
    }
    const Clock &clock() const { return *clock_; }

    // ---- Link and transports ----
    SensorLink link;
    std::unique_ptr<SerialTransport> commfile; // the sensor's serial port
    int connect_comport = 0;                   // its COM number
    std::unique_ptr<TcpCommandTransport> cmdsocket;
    std::unique_ptr<UdpStream> graphsocket;
    std::unique_ptr<UdpStream> resultsocket;
    // Receive accumulators: command stream (serial or TCP), UDP curves, UDP results.
    QByteArray inbuffer;
    QByteArray graph_buffer;
    QByteArray results_buffer;

    // The sensor's address from the settings, as the UDP streams compare it.
    QHostAddress sensor_address() const;

    // ---- Connect and disconnect ----
    // A connect goes through these steps, each moved by the tick on the
    // station's clock; nothing waits inside a call.
    enum class ConnectStep {
        none,             // no connect runs (the link may be up or down)
        serial_handshake, // probes, reset and reopen of the sensor's port
        lan_connect,      // the command connection being made
        identifying,      // link up; the connect sequence identifies the sensor
    };
    // Starts a connect with the connection settings and returns at once;
    // `serial_path` is the sensor's port for a serial connect (empty: no
    // sensor of that serial number is attached, and the connect fails at
    // once). The outcome comes as signals: connected, then identified; or
    // connect_failed. Nothing happens while a connect runs. The scanner and
    // the tool controller open first; the foot switch once the link is up,
    // the external encoder once the sensor is identified.
    void start_connect(const QString &serial_path = {});
    ConnectStep connect_step() const { return connect_step_; }
    bool connecting() const { return connect_step_ != ConnectStep::none; }
    // Ends a running connect at once, in whatever step: transports closed,
    // link down, no failure told. Nothing happens when no connect runs.
    void abort_connect();
    // The peripherals' ports close, the poll and the transmitter stop, a
    // running connect ends, every transport closes and the link goes down.
    void disconnect_sensor();
    // Why the last serial connect failed, when the system said so.
    QString connect_failure_reason() const { return connect_failure_reason_; }
    // Waits of the serial handshake, and the limit of the LAN connect (the
    // system itself would wait minutes for a host that never answers).
    SerialConnectTimings serial_timings;
    int lan_connect_limit_ms = 5000;

    // Parts of the connect, also used on their own by the window.
    // Before a transport opens: tables, command ring, request flags and
    // receive buffers start afresh; the connection settings are taken over.
    void link_connecting();
    // The transport is open, in this order: the transmitter step runs; the
    // link starts with a fresh command and the connect sequence first; the
    // poll step runs.
    void enable_transmitter() { timer1_enabled = true; }
    void link_connected() { link.link_up(); }
    void enable_poll() { timer2_enabled = true; }
    // Every transport closed and detached from the link.
    void close_transports();
    // The link is down: transmitter off, identity forgotten, waits for the
    // sequence ended, command input dropped.
    void link_disconnected();
    // The transmitter or the transport found the sensor gone: the poll and
    // the transmitter stop and `link_lost` is emitted, once per connection.
    void report_link_lost();

    // ---- Live values and curves ----
    // Kind of the connected sensor: 0 torque, 1 force.
    int unit_type = unit_type_torque;
    TorqueScale torque_scale; // selected unit and the sensor's range
    LiveStatus live;          // values, all_values, A/D ring, external channel
    // The curve model (twenty series, base units) and its recorder.
    CurveChart curve_chart;
    CurveRecorder recorder;
    AutomaticGraphSaver automatic_save;
    // Other programs registered for the live values and the curve samples.
    ReceiverChannel receivers;
    // The part number shown as the scan code; it leads the automatic graph
    // file's name when the settings ask for it.
    QString scan_code_label;

    // ---- Parameter-file load and offset average ----
    // Longest wait of the offset average and of each value of a load.
    std::chrono::milliseconds param_wait_limit{30000};
    // Starts handing `values` to the poll in their order; returns at once.
    // False (and nothing changes) while another load runs: two loads would
    // mix their values in the sensor. The end comes as param_load_finished;
    // the store command follows only a load that is done.
    bool load_param_values(std::vector<ParamUploadValue> values, StoreAfterLoad store = StoreAfterLoad::None);
    bool param_load_running() const { return load_running_; }
    // How the last load ended (Done before the first one).
    ActionEnd last_param_load_end() const { return last_load_end_; }
    // The offset command: sums the A/D field of the next 500 status
    // records; done, calibration parameter 2 holds their average and
    // parameter 3 the maximum deviation for parameter 0.
    OffsetStart start_offset();
    bool offset_running() const { return offset_running_; }
    const OffsetAverage &offset_average() const { return offset_; }
    // Ends a running load and offset at once, each with Aborted; the values
    // already set stay in the tables.
    void abort_actions();

    // ---- Results ----
    // Every result dataset from the sensor goes here (see ResultHandler).
    ResultHandler result_handler;

    // ---- Peripherals and the data-exchange folder ----
    StationPeripherals &peripherals() { return *peripherals_; }
    // The external encoder's angle, which the live values and the results
    // read; the recorder gives it to every curve sample while the encoder is
    // in use.
    double external_angle_value = 0;
    // The external encoder opens when it is wanted and the connect sequence
    // found the sensor without an encoder of its own (see StationPeripherals).
    void open_angle_encoder();
    // The external encoder's angle to `external_angle_value` and the recorder.
    void sync_external_angle();
    // Requests of other programs through the data-exchange folder; served
    // every 11th transmitter step into `set_exchange_target`'s target (none:
    // the steps are counted, nothing is served).
    DataExchangeService data_exchange;
    void set_exchange_target(std::unique_ptr<DataExchangeTarget> target);

    // ---- Tick ----
    Heartbeat &heartbeat() { return heartbeat_; }
    void tick();
    quint64 ticks() const { return ticks_; }
    // Steps of the tick, also called on their own by tests and the window.
    void receive_serial_input();
    // Splits one receive buffer and returns the rest; pass the buffer by move
    // (`inbuffer = parse_string(std::move(inbuffer))`) so the consumed front
    // is released without copying the rest.
    QByteArray parse_string(QByteArray buffer);
    void poll_step();     // runs while timer2_enabled
    void transmit_step(); // runs while timer1_enabled
    // Socket messages: `event`'s low half is the socket event (1 = read).
    void OnCMDReceive(qintptr socket, qintptr event);
    void OnGraphReceive(qintptr socket, qintptr event);
    void OnResultReceive(qintptr socket, qintptr event);

    bool timer_running = false;  // guard of the receive part of the tick
    bool timer2_running = false; // guard of the poll step
    bool timer1_running = false; // guard of the transmitter step
    bool timer1_enabled = false; // the transmitter step runs
    bool timer2_enabled = false; // the poll step runs

signals:
    // In the order a tick emits them.
    void tick_started();
    // After each split of a receive buffer; `dropped` bytes went for the
    // buffer limit.
    void input_split(qsizetype dropped);
    // The poll step ran and the link is still up.
    void polled();
    // The transmitter step is about to send.
    void transmit_due();
    // The transmitter step ran and the link is still up.
    void transmitted();
    void tick_finished();
    // Outside the order: the sensor is gone (see report_link_lost).
    void link_lost();
    // The foot switch asks to type this text (keyboard output mode).
    void keyboard_text(const QString &text);
    // A note for the status bar (the data-exchange folder, the peripherals).
    void status_note(const QString &text);
    // A status record ("R" answer, the whole frame), inside the split.
    void status_record(QByteArrayView frame);
    // Values of the running load the poll has queued, of `total`.
    void param_load_progress(int sent, int total);
    void param_load_finished(Station::ActionEnd end, Station::ActionFailure failure);
    // Status records summed by the running offset average, of `total`.
    void offset_progress(int records, int total);
    void offset_finished(Station::ActionEnd end, Station::ActionFailure failure);

    // The connect's outcome. `stream_not_opened` tells of a LAN stream that
    // could not open (the command connection stays); it comes before
    // `connected`. `connected`: the transport is open, the transmitter and
    // the poll run and the connect sequence starts. `identified`: the
    // sequence has finished (the tables are read). `connect_failed`: no
    // sensor could be reached; `reason` is the system's word on a port that
    // does not open, else empty. `connect_ended` follows whenever a connect
    // stops running, for any reason.
    void stream_not_opened(const QString &error);
    void connected();
    void identified();
    void connect_failed(const QString &reason);
    void connect_ended();

protected:
    bool event(QEvent *e) override;

private:
    // The connect's part of the tick, after the input is split (a probe's
    // answer arrives there) and before the poll.
    void advance_connect();
    void serial_handshake_ended();
    void lan_connect_step();
    void link_opened();
    void fail_connect(const QString &reason);
    void end_connect_step();

    void take_status_record(QByteArrayView frame);
    void connect_peripherals();
    void set_peripherals_clock(const Clock &clock);
    void serve_data_exchange();
    // The load and the offset look at the link (see tick).
    void step_actions();
    void step_param_load();
    void step_offset();
    void end_param_load(ActionEnd end, ActionFailure failure);
    void end_offset(ActionEnd end, ActionFailure failure);
    bool waited_too_long(int64_t since) const { return clock_->now_ms() - since >= param_wait_limit.count(); }

    StationSettings &settings_;
    const Clock *clock_ = &steady_clock();
    Heartbeat heartbeat_;
    quint64 ticks_ = 0;
    ConnectStep connect_step_ = ConnectStep::none;
    std::unique_ptr<SerialHandshake> handshake_;
    int64_t lan_connect_since_ = 0;
    QString connect_failure_reason_;

    ParamUpload upload_;
    bool load_running_ = false;
    StoreAfterLoad store_after_load_ = StoreAfterLoad::None;
    int64_t load_wait_since_ = 0; // the wait for the value set last began
    ActionEnd last_load_end_ = ActionEnd::Done;
    OffsetAverage offset_;
    bool offset_running_ = false;
    int32_t offset_deviation_ = 0;
    int64_t offset_since_ = 0;
    int offset_records_shown_ = 0;
    std::unique_ptr<StationPeripherals> peripherals_;
    std::unique_ptr<DataExchangeTarget> exchange_target_;
    // Samples were lost to gaps: the command input and the ring are dropped
    // at the transmitter's point of the tick (not inside the split).
    bool input_drop_due_ = false;
};
