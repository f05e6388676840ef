#include "core/station.h"

#include "core/peripherals/station_peripherals.h"
#include "core/platform/tick_scope.h"
#include "core/platform/window_messages.h"
#include "core/settings/station_settings.h"
#include "core/transport/serial_connect.h"
#include "core/transport/serial_transport.h"
#include "core/transport/tcp_command_transport.h"
#include "core/transport/udp_stream.h"
#include "core/values/status_record.h"

#include <QHostAddress>

namespace {
constexpr int graph_receive_buffer = 3276800; // the curve stream bursts at high sample rates
} // namespace

Station::Station(StationSettings &settings, QObject *parent)
    : QObject(parent), commfile(std::make_unique<SerialTransport>()),
      cmdsocket(std::make_unique<TcpCommandTransport>()), graphsocket(std::make_unique<UdpStream>()),
      resultsocket(std::make_unique<UdpStream>()),
      recorder(curve_chart, RecorderSources{settings, link.params, link.calib_params, torque_scale}),
      automatic_save(settings), result_handler(settings), settings_(settings), heartbeat_(this, WM_FIRE_TIMER)
{
    connect(&link.events, &LinkEvents::result_dataset, &result_handler, &ResultHandler::dataset_received);
    // Socket input arrives as posted messages, in posting order with the
    // heartbeat's, so a tick sees every byte that came before it.
    cmdsocket->deliver_to(this, WM_CMD_RECEIVE);
    graphsocket->deliver_to(this, WM_GRAPH_RECEIVE);
    resultsocket->deliver_to(this, WM_RESULT_RECEIVE);
    // The port is closed already; the link goes down at once (the
    // transmitter would otherwise find it after 6 s).
    connect(commfile.get(), &SerialTransport::lost, this, &Station::report_link_lost);
    connect(&link.events, &LinkEvents::status_record, this, &Station::take_status_record);

    // A sample's road: link -> recorder -> its listeners (view, saver,
    // other programs), each subscribed to the recorder.
    connect(&link.events, &LinkEvents::graph_sample, &recorder, &CurveRecorder::handle_frame);
    // Every decoded curve sample goes to a registered program, recording or not.
    connect(&recorder, &CurveRecorder::sample_passed_on, this, [this](const SampleRecord &r) {
        receivers.sendgraphmessage(graph_value_type{r.trq1, r.trq2, r.ang1, r.tim1, r.spd, r.pwr, r.inword});
    });
    connect(&recorder, &CurveRecorder::save_due, this, [this] {
        automatic_save.save(curve_chart, {unit_type, live.ext.kind, scan_code_label, link.serial_number});
    });
    connect(&recorder, &CurveRecorder::lost_samples, this, [this] { input_drop_due_ = true; });
    connect_peripherals();
}

Station::~Station() { heartbeat_.stop(); }

void Station::connect_peripherals()
{
    peripherals_ = std::make_unique<StationPeripherals>(settings_, link, result_handler.recorder);
    StationPeripherals &p = *peripherals_;
    connect(&p, &StationPeripherals::status_note, this, &Station::status_note);

    // The external angle encoder's stream is read up to each curve sample's
    // end byte, before that sample is decoded, so the sample carries the
    // angle of its own moment.
    connect(&link.events, &LinkEvents::graph_sample_end, this, [this] {
        if (!settings_.external_angle)
            return;
        peripherals_->angle_encoder.decode(recorder.triggered);
        sync_external_angle();
    });
    // It counts from zero for every tightening: it takes its zero at each
    // idle sample and at the start of a curve; the sensor's reset zeroes it.
    connect(&recorder, &CurveRecorder::idle_sample, this, [this] {
        peripherals_->angle_encoder.zero_idle();
        sync_external_angle();
    });
    connect(&recorder, &CurveRecorder::curve_started, this, [this] {
        peripherals_->angle_encoder.external_angle_value = 0;
        sync_external_angle();
    });
    connect(&link.events, &LinkEvents::reset_acknowledged, this, [this] {
        peripherals_->angle_encoder.zero_reset();
        sync_external_angle();
    });
    // The peripherals follow the sensor's connection: the MIDI foot switch
    // opens once the link is up; the encoder needs calibration parameter 4,
    // which the connect sequence reads, so it opens once the sequence has
    // finished, after the tick.
    connect(this, &Station::connected, this, [this] {
        peripherals_->link_up();
        open_angle_encoder();
    });
    connect(this, &Station::identified, this, &Station::open_angle_encoder, Qt::QueuedConnection);

    connect(&p.foot_switch, &FootSwitch::keyboard_output, this, [this] {
        KeyboardOutputValues v;
        v.values = live.all_values;
        v.torque_text = [this](double x) { return torque_scale.get_torque_string_value(x); };
        v.ext_unit_factor = live.ext.unit_factor;
        v.ext_digits = live.ext.digits;
        const FootSwitchSettings &f = peripherals_->foot_switch.settings;
        emit keyboard_text(keyboard_output_text(f.footswitch_kb_item, f.footswitch_kb_decimal, v));
    });
}

void Station::set_peripherals_clock(const Clock &clock) { peripherals_->set_clock(clock); }

void Station::open_angle_encoder()
{
    peripherals_->open_angle_encoder(timer1_enabled);
    sync_external_angle();
}

void Station::sync_external_angle()
{
    external_angle_value = peripherals_->angle_encoder.external_angle_value;
    recorder.external_angle_value = external_angle_value;
}

void Station::set_exchange_target(std::unique_ptr<DataExchangeTarget> target) { exchange_target_ = std::move(target); }

void Station::serve_data_exchange()
{
    if (!data_exchange.count_step() || !exchange_target_)
        return;
    data_exchange.pass(settings_.dataexchange_path, *exchange_target_);
    if (!data_exchange.refusal().isEmpty())
        emit status_note(data_exchange.refusal());
}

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
        peripherals_->footswitch_poll();
        emit tick_started();
        receive_serial_input();
        inbuffer = parse_string(std::move(inbuffer));
        if (!graph_buffer.isEmpty())
            graph_buffer = parse_string(std::move(graph_buffer));
        if (!results_buffer.isEmpty())
            results_buffer = parse_string(std::move(results_buffer));
        timer_running = false;
    }
    advance_connect();
    // The load and the offset look at the link where a wait between two
    // ticks would: here, so that what was started since the last tick (a
    // load's first value, the store after a load with nothing to send) goes
    // out with this tick's poll, and after the transmitter step below, so
    // that a value the poll queued is followed, and an end reported, at once.
    step_actions();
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
    step_actions();
    peripherals_->scan_wait_step();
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
    const SensorLink::PollOutcome outcome = link.poll_step();
    if (outcome == SensorLink::PollOutcome::LinkLost) {
        report_link_lost();
        return;
    }
    if (outcome == SensorLink::PollOutcome::SequenceFinished && connect_step_ == ConnectStep::identifying) {
        end_connect_step();
        emit identified();
        emit connect_ended();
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
    serve_data_exchange();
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
    // A sensor given up by the connect sequence ends the connect with it.
    const bool was_connecting = connecting();
    end_connect_step();
    emit link_lost();
    if (was_connecting)
        emit connect_ended();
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

void Station::start_connect(const QString &serial_path)
{
    if (connecting())
        return;
    // Scanner and tool controller: they work even when the sensor does not answer.
    peripherals_->connecting();
    link_connecting();
    if (link.connect_type != ConnectType::usb) {
        cmdsocket->begin_connect(sensor_address(), quint16(settings_.port));
        lan_connect_since_ = clock_->now_ms();
        connect_step_ = ConnectStep::lan_connect;
        return;
    }
    if (serial_path.isEmpty()) {
        fail_connect({});
        return;
    }
    link.set_transport(commfile.get());
    // The answer to a probe comes in through the tick (read, split, "SG"
    // answer) before the handshake's step of the same tick looks for it.
    SerialConnectHooks hooks;
    hooks.arm = [this] { link.sg_received = false; };
    hooks.answered = [this] { return link.sg_received; };
    handshake_ = std::make_unique<SerialHandshake>(*commfile, serial_path, std::move(hooks), serial_timings, *clock_);
    connect_step_ = ConnectStep::serial_handshake;
    handshake_->start();
    if (handshake_->finished())
        serial_handshake_ended();
}

void Station::advance_connect()
{
    switch (connect_step_) {
    case ConnectStep::serial_handshake:
        handshake_->tick();
        if (handshake_->finished())
            serial_handshake_ended();
        return;
    case ConnectStep::lan_connect:
        lan_connect_step();
        return;
    case ConnectStep::none:
    case ConnectStep::identifying: // the poll step runs the sequence
        return;
    }
}

void Station::serial_handshake_ended()
{
    const SerialConnectResult result = handshake_->result();
    handshake_.reset();
    if (result == SerialConnectResult::not_opened) {
        // "Permission denied" (the user is not allowed the serial devices)
        // reads very differently from a sensor that does not answer.
        fail_connect(commfile->error_text());
        return;
    }
    if (result == SerialConnectResult::not_possible) {
        fail_connect({});
        return;
    }
    link_opened();
}

void Station::lan_connect_step()
{
    switch (cmdsocket->connect_progress()) {
    case TcpCommandTransport::ConnectProgress::pending:
        if (clock_->now_ms() - lan_connect_since_ >= lan_connect_limit_ms) {
            cmdsocket->give_up_connect();
            fail_connect({});
        }
        return;
    case TcpCommandTransport::ConnectProgress::failed:
        fail_connect({});
        return;
    case TcpCommandTransport::ConnectProgress::connected:
        break;
    }
    link.set_transport(cmdsocket.get());
    // A stream that cannot open is told; the command connection stays.
    if (settings_.connect_lan_graph > 0) {
        graphsocket->set_sensor_address(sensor_address());
        if (!graphsocket->open(quint16(settings_.connect_graph_port), graph_receive_buffer))
            emit stream_not_opened(graphsocket->bind_error());
        else if (!graphsocket->buffer_error().isEmpty())
            emit stream_not_opened(graphsocket->buffer_error());
    }
    if (settings_.connect_lan_results > 0) {
        resultsocket->set_sensor_address(sensor_address());
        if (!resultsocket->open(quint16(settings_.connect_results_port)))
            emit stream_not_opened(resultsocket->bind_error());
    }
    link_opened();
}

void Station::link_opened()
{
    connect_step_ = ConnectStep::identifying;
    enable_transmitter();
    link_connected(); // the poll starts with the connect sequence
    enable_poll();
    emit connected();
}

void Station::fail_connect(const QString &reason)
{
    end_connect_step();
    close_transports();
    connect_failure_reason_ = reason;
    emit connect_failed(reason);
    emit connect_ended();
}

void Station::end_connect_step()
{
    connect_step_ = ConnectStep::none;
    handshake_.reset();
}

void Station::abort_connect()
{
    if (connecting())
        disconnect_sensor();
}

void Station::disconnect_sensor()
{
    const bool was_connecting = connecting();
    peripherals_->disconnect();
    end_connect_step();
    timer2_enabled = false;
    timer1_enabled = false;
    close_transports();
    link_disconnected();
    if (was_connecting)
        emit connect_ended();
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
    // Without a link nothing more is queued or summed.
    if (load_running_)
        end_param_load(ActionEnd::Failed, ActionFailure::LinkLost);
    if (offset_running_)
        end_offset(ActionEnd::Failed, ActionFailure::LinkLost);
}

void Station::take_status_record(QByteArrayView frame)
{
    if (offset_.ad_calc_average) {
        const StatusRecord record = decode_status_record(frame.toByteArray());
        if (record.decoded)
            offset_.take(record.adc);
    }
    emit status_record(frame);
}

bool Station::load_param_values(std::vector<ParamUploadValue> values, StoreAfterLoad store)
{
    if (load_running_)
        return false;
    load_running_ = true;
    store_after_load_ = store;
    load_wait_since_ = clock_->now_ms();
    upload_.start(std::move(values), link.params, link.calib_params);
    return true;
}

void Station::step_actions()
{
    step_param_load();
    step_offset();
}

void Station::step_param_load()
{
    if (!load_running_)
        return;
    if (!timer2_enabled) {
        end_param_load(ActionEnd::Failed, ActionFailure::LinkLost);
        return;
    }
    const int sent_before = upload_.sent();
    const ParamUpload::Step step = upload_.step(link.params, link.calib_params);
    if (upload_.sent() != sent_before) {
        load_wait_since_ = clock_->now_ms();
        emit param_load_progress(upload_.sent(), upload_.total());
    }
    if (step == ParamUpload::Step::Completed)
        end_param_load(ActionEnd::Done, ActionFailure::None);
    else if (waited_too_long(load_wait_since_))
        end_param_load(ActionEnd::Failed, ActionFailure::TimeLimit);
}

void Station::end_param_load(ActionEnd end, ActionFailure failure)
{
    load_running_ = false;
    last_load_end_ = end;
    // Only a complete load is made permanent: half a file is not stored.
    if (end == ActionEnd::Done) {
        if (store_after_load_ == StoreAfterLoad::Parameters)
            link.param_save_request = true;
        else if (store_after_load_ == StoreAfterLoad::Calibration)
            link.calib_param_save_request = true;
    }
    emit param_load_finished(end, failure);
}

Station::OffsetStart Station::start_offset()
{
    const std::optional<int32_t> deviation = max_offset_deviation(link.calib_params[calib_no::cal_pos].Value);
    if (!deviation)
        return OffsetStart::NoCalibration;
    if (offset_running_)
        return OffsetStart::Running;
    offset_running_ = true;
    offset_deviation_ = *deviation;
    offset_since_ = clock_->now_ms();
    offset_records_shown_ = 0;
    offset_.start();
    return OffsetStart::Started;
}

void Station::step_offset()
{
    if (!offset_running_)
        return;
    if (offset_.finished()) {
        // Finished means 500 records were summed: there is an average.
        link.calib_params[calib_no::default_offset].Value =
            default_offset(offset_.ad_calc_average_sum, offset_.ad_calc_average_count).value_or(0);
        link.calib_params[calib_no::max_offset_deviation].Value = offset_deviation_;
        end_offset(ActionEnd::Done, ActionFailure::None);
        return;
    }
    if (!timer2_enabled) {
        end_offset(ActionEnd::Failed, ActionFailure::LinkLost);
        return;
    }
    if (waited_too_long(offset_since_)) {
        end_offset(ActionEnd::Failed, ActionFailure::TimeLimit);
        return;
    }
    if (offset_.ad_calc_average_count != offset_records_shown_) {
        offset_records_shown_ = offset_.ad_calc_average_count;
        emit offset_progress(offset_records_shown_, OffsetAverage::records);
    }
}

void Station::end_offset(ActionEnd end, ActionFailure failure)
{
    offset_running_ = false;
    offset_.stop();
    emit offset_finished(end, failure);
}

void Station::abort_actions()
{
    if (load_running_)
        end_param_load(ActionEnd::Aborted, ActionFailure::None);
    if (offset_running_)
        end_offset(ActionEnd::Aborted, ActionFailure::None);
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
