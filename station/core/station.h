#pragma once

#include "core/curves/automatic_save.h"
#include "core/curves/chart_series.h"
#include "core/curves/curve_recorder.h"
#include "core/heartbeat.h"
#include "core/link/sensor_link.h"
#include "core/platform/clock.h"
#include "core/values/live_status.h"
#include "core/values/units.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QHostAddress;
class SerialTransport;
class TcpCommandTransport;
class UdpStream;
struct StationSettings;

// The measuring station without its windows: the sensor link, the
// transports under it (the serial port, the LAN command connection and the
// two UDP streams), their receive buffers and the 10 ms heartbeat with its
// tick. The settings belong to the owner and are read where they apply.
//
// The tick reads and splits the input, runs the poll step and then the
// transmitter step, each behind its own guard (a pumped wait inside one step
// lets nested ticks run the other steps, never the same one twice). Work of
// the parts the station does not hold yet runs at fixed points of the tick
// through the signals below, connected directly, so the order of a tick is
// the same with or without a window.
//
// A curve sample goes from the transport through the link's split to the
// recorder, which draws it into the chart data and signals the sample, the
// curve's end and its save; the automatic saver writes a copy off the tick.
class Station : public QObject {
    Q_OBJECT
public:
    explicit Station(StationSettings &settings, QObject *parent = nullptr);
    ~Station() override;

    StationSettings &settings() { return settings_; }
    // Every time-out of the link and the start of a recording are measured
    // on this clock.
    void set_clock(const Clock &clock)
    {
        link.set_clock(clock);
        recorder.set_clock(clock);
    }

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

    // ---- Connection lifecycle ----
    // Before a transport opens: tables, command ring, request flags and
    // receive buffers start afresh; the connection settings are taken over.
    void link_connecting();
    // Opens the serial port at `path` and makes sure a sensor listens (the
    // probe's answer comes in through the tick). `abandoned` ends the wait
    // early. False when no sensor could be reached; error_text() may say why.
    bool open_serial_link(const QString &path, const std::function<bool()> &abandoned);
    // Connects the command connection and opens the streams the settings
    // ask for. False when the command connection does not connect; a stream
    // that cannot open is only reported in `stream_errors`.
    bool open_lan_link(const std::function<bool()> &abandoned, QStringList &stream_errors);
    // Why the last open_serial_link failed, when the system said so.
    QString connect_failure_reason() const { return connect_failure_reason_; }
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
    // The part number shown as the scan code; it leads the automatic graph
    // file's name when the settings ask for it.
    QString scan_code_label;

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

protected:
    bool event(QEvent *e) override;

private:
    StationSettings &settings_;
    Heartbeat heartbeat_;
    quint64 ticks_ = 0;
    QString connect_failure_reason_;
    // Samples were lost to gaps: the command input and the ring are dropped
    // at the transmitter's point of the tick (not inside the split).
    bool input_drop_due_ = false;
};
