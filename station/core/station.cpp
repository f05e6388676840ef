#include "core/station.h"

#include "core/platform/tick_scope.h"
#include "core/platform/window_messages.h"
#include "core/settings/station_settings.h"
#include "core/transport/serial_connect.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_command_transport.h"
#include "core/transport/udp_stream.h"

#include <QHostAddress>

namespace {
constexpr int graph_receive_buffer = 3276800; // the curve stream bursts at high sample rates
} // namespace

Station::Station(StationSettings &settings, QObject *parent)
    : QObject(parent), commfile(std::make_unique<SerialTransport>()),
      cmdsocket(std::make_unique<TcpCommandTransport>()), graphsocket(std::make_unique<UdpStream>()),
      resultsocket(std::make_unique<UdpStream>()),
      recorder(curve_chart, RecorderSources{settings, link.params, link.calib_params, torque_scale}),
      automatic_save(settings), settings_(settings), heartbeat_(this, WM_FIRE_TIMER)
{
    // Socket input arrives as posted messages, in posting order with the
    // heartbeat's, so a tick sees every byte that came before it.
    cmdsocket->deliver_to(this, WM_CMD_RECEIVE);
    graphsocket->deliver_to(this, WM_GRAPH_RECEIVE);
    resultsocket->deliver_to(this, WM_RESULT_RECEIVE);
    // The port is closed already; the link goes down at once (the
    // transmitter would otherwise find it after 6 s).
    connect(commfile.get(), &SerialTransport::lost, this, &Station::report_link_lost);

    // A sample's road: link -> recorder -> its listeners (view, saver,
    // other programs), each subscribed to the recorder.
    connect(&link.events, &LinkEvents::graph_sample, &recorder, &CurveRecorder::handle_frame);
    connect(&recorder, &CurveRecorder::save_due, this, [this] {
        automatic_save.save(curve_chart, {unit_type, live.ext.kind, scan_code_label, link.serial_number});
    });
    connect(&recorder, &CurveRecorder::lost_samples, this, [this] { input_drop_due_ = true; });
}

Station::~Station() { heartbeat_.stop(); }

bool Station::event(QEvent *e)
{
    switch (window_message_of(e)) {
    case WM_FIRE_TIMER:
        tick();
        return true;
    case WM_CMD_RECEIVE:
    case WM_GRAPH_RECEIVE:
    case WM_RESULT_RECEIVE: {
        const auto *m = static_cast<WindowMessageEvent *>(e);
        if (m->message() == WM_CMD_RECEIVE)
            OnCMDReceive(m->wparam(), m->lparam());
        else if (m->message() == WM_GRAPH_RECEIVE)
            OnGraphReceive(m->wparam(), m->lparam());
        else
            OnResultReceive(m->wparam(), m->lparam());
        return true;
    }
    default:
        return QObject::event(e);
    }
}

QHostAddress Station::sensor_address() const
{
    return QHostAddress(
        QStringLiteral("%1.%2.%3.%4").arg(settings_.ip1).arg(settings_.ip2).arg(settings_.ip3).arg(settings_.ip4));
}

void Station::tick()
{
    // Nothing inside may wait for the operator (see TickScope).
    const TickScope scope;
    ++ticks_;
    if (!timer_running) {
        timer_running = true;
        emit tick_started();
        receive_serial_input();
        inbuffer = parse_string(std::move(inbuffer));
        if (!graph_buffer.isEmpty())
            graph_buffer = parse_string(std::move(graph_buffer));
        if (!results_buffer.isEmpty())
            results_buffer = parse_string(std::move(results_buffer));
        timer_running = false;
    }
    if (!timer2_running) {
        timer2_running = true;
        poll_step();
        timer2_running = false;
    }
    if (!timer1_running) {
        timer1_running = true;
        transmit_step();
        timer1_running = false;
    }
    emit tick_finished();
}

void Station::receive_serial_input()
{
    if (!commfile->is_open())
        return;
    QByteArray bytes = commfile->read_pending(SerialTransport::max_read_per_tick);
    // The splitter works on text frames; a NUL from the line reads as a blank.
    bytes.replace('\0', ' ');
    inbuffer += bytes;
}

QByteArray Station::parse_string(QByteArray buffer)
{
    const qsizetype dropped = link.parse_buffer(buffer);
    emit input_split(dropped);
    return buffer;
}

void Station::poll_step()
{
    if (!timer2_enabled)
        return;
    // The setting decides whether wanted digital inputs go to the sensor.
    link.transmit_digital_in = settings_.transmit_digital_in;
    if (link.poll_step() == SensorLink::PollOutcome::LinkLost) {
        report_link_lost();
        return;
    }
    emit polled();
}

void Station::transmit_step()
{
    if (input_drop_due_) {
        // What arrived around the lost samples is stale.
        input_drop_due_ = false;
        inbuffer.clear();
        link.flushcomm();
    }
    if (!timer1_enabled)
        return;
    emit transmit_due();
    if (link.transmit_step() == Transmitter::Outcome::LinkLost) {
        report_link_lost();
        return;
    }
    emit transmitted();
}

void Station::report_link_lost()
{
    // Reported once per connection: a transport error and the transmitter's
    // time-out may both find the same loss.
    if (!timer1_enabled && !timer2_enabled)
        return;
    timer1_enabled = false;
    timer2_enabled = false;
    emit link_lost();
}

void Station::link_connecting()
{
    link.begin_connect();
    inbuffer.clear();
    graph_buffer.clear();
    results_buffer.clear();
    link.flushcomm();
    link.connect_type = settings_.connect_type;
    link.connect_graph_port = settings_.connect_graph_port;
    link.connect_results_port = settings_.connect_results_port;
    connect_failure_reason_.clear();
}

bool Station::open_serial_link(const QString &path, const std::function<bool()> &abandoned)
{
    link.set_transport(commfile.get());
    // The answer to a probe comes in through the tick (read, split, "SG"
    // answer), which runs inside the handshake's pumped wait.
    SerialConnectHooks hooks;
    hooks.arm = [this] { link.sg_received = false; };
    hooks.answered = [this] { return link.sg_received; };
    hooks.abandoned = abandoned;
    const SerialConnectResult result = connect_serial_sensor(*commfile, path, hooks);
    if (result == SerialConnectResult::not_opened) {
        // "Permission denied" (the user is not allowed the serial devices)
        // reads very differently from a sensor that does not answer.
        connect_failure_reason_ = commfile->error_text();
        commfile->close();
        return false;
    }
    if (result == SerialConnectResult::not_possible) {
        commfile->close();
        return false;
    }
    return true;
}

bool Station::open_lan_link(const std::function<bool()> &abandoned, QStringList &stream_errors)
{
    if (!cmdsocket->connect_to(sensor_address(), quint16(settings_.port), TcpCommandTransport::connect_limit_ms,
                               abandoned))
        return false;
    link.set_transport(cmdsocket.get());
    if (settings_.connect_lan_graph > 0) {
        graphsocket->set_sensor_address(sensor_address());
        if (!graphsocket->open(quint16(settings_.connect_graph_port), graph_receive_buffer))
            stream_errors << graphsocket->bind_error();
        else if (!graphsocket->buffer_error().isEmpty())
            stream_errors << graphsocket->buffer_error();
    }
    if (settings_.connect_lan_results > 0) {
        resultsocket->set_sensor_address(sensor_address());
        if (!resultsocket->open(quint16(settings_.connect_results_port)))
            stream_errors << resultsocket->bind_error();
    }
    return true;
}

void Station::close_transports()
{
    commfile->close();
    cmdsocket->close();
    graphsocket->close();
    resultsocket->close();
    link.set_transport(nullptr);
}

void Station::link_disconnected()
{
    link.link_down();
    inbuffer.clear();
    link.clear_identification();
}

void Station::OnCMDReceive(qintptr, qintptr event)
{
    if (!is_socket_read_event(event))
        return;
    inbuffer += cmdsocket->take_received();
}

void Station::OnGraphReceive(qintptr, qintptr event)
{
    if (!is_socket_read_event(event))
        return;
    graph_buffer += graphsocket->take_datagrams();
}

void Station::OnResultReceive(qintptr, qintptr event)
{
    if (!is_socket_read_event(event))
        return;
    results_buffer += resultsocket->take_datagrams();
}
