/*
 * Gathers the station's peripheral inputs and turns what they deliver into signals, digital input
 * bits for the sensor link, or values in the result rows. The constructor only makes the ports and
 * wires their callbacks; connecting, link_up and open_angle_encoder open them in stages as the
 * sensor connection comes up. Scanner lines and the sensor's part codes share one queue, so a code
 * that has to wait for its parameter file holds back the codes behind it.
 */
#include "core/peripherals/station_peripherals.h"

#include "core/comport/com_port.h"
#include "core/link/sensor_link.h"
#include "core/peripherals/ivrel_udp_input.h"
#include "core/peripherals/midi_input.h"
#include "core/results/result_recorder.h"
#include "core/settings/station_settings.h"
#include "core/texts/message_texts.h"

#include <QPointer>
#include <QTimer>

StationPeripherals::StationPeripherals(StationSettings &settings, SensorLink &link, ResultRecorder &results,
                                       QObject *parent)
    : QObject(parent), settings_(settings), link_(link), results_(results)
{
    comport_barcode = new TComPort(this);
    comport_barcode->setObjectName(QStringLiteral("comport_barcode"));
    comport_barcode->ReceiveMode = rmTERM;
    // The terminator is character 13, the CR that ends a scanned line, so the callback gets whole
    // lines and not loose bytes.
    comport_barcode->SetTerminator(QStringLiteral("#13"));
    comport_barcode->ReceiveCallBack = [this](const QByteArray &d) { barcode_received(d); };

    comport_angle = new TComPort(this);
    comport_angle->setObjectName(QStringLiteral("comport_angle"));
    comport_angle->ReceiveMode = rmRAW;
    // Decoded at the next curve sample's end byte (see Station).
    comport_angle->ReceiveCallBack = [this](const QByteArray &d) { angle_encoder.receive(d); };

    ComPort_ivrel = new TComPort(this);
    ComPort_ivrel->setObjectName(QStringLiteral("ComPort_ivrel"));
    ComPort_ivrel->ReceiveMode = rmRAW;
    ComPort_ivrel->ReceiveCallBack = [this](const QByteArray &d) { tool_controller_bytes(d); };

    ivrel_in_socket = new IvrelUdpInput(this);
    ivrel_in_socket->setObjectName(QStringLiteral("ivrel_in_socket"));
    connect(ivrel_in_socket, &IvrelUdpInput::datagram_received, this, &StationPeripherals::tool_controller_bytes);

    MidiInput1 = new MidiInput(this);
    MidiInput1->setObjectName(QStringLiteral("MidiInput1"));
    connect(MidiInput1, &MidiInput::message_received, this, &StationPeripherals::midi_message);

    // A held foot switch sets its digital input until it is let go; the poll
    // sends the inputs.
    connect(&foot_switch, &FootSwitch::digital_input, this, [this](uint16_t bit, bool on) {
        // Only the given bit changes, so several inputs can be held at once: with 0x0005 set,
        // letting go of 0x0004 leaves 0x0001.
        if (on)
            link_.digital_in_changed |= bit;
        else
            link_.digital_in_changed &= ~int32_t(bit);
    });
}

StationPeripherals::~StationPeripherals() = default;

PeripheralConfig StationPeripherals::config() const
{
    PeripheralConfig c = peripheral_config_of(settings_);
    c.parameter_file_limit = parameter_file_limit;
    return c;
}

// Every peripheral port runs 8N1; each keeps the receive mode it was made with.
static void set_line(TComPort &port, int com_number, uint32_t baud)
{
    port.Port = QStringLiteral("COM%1").arg(com_number);
    port.Baud = baud;
    port.DataBits = 8;
    port.Parity = ptNONE;
    port.StopBits = sbONE;
}

void StationPeripherals::connecting()
{
    const PeripheralConfig c = config();
    // A telegram or result left from the previous connection must not pair with one from the new
    // connection.
    results_.tool_controller.clear();
    results_.tool_controller.ivrel_wait = c.ivrel_wait;
    foot_switch.settings = c.foot;

    if (c.barcode_enable) {
        set_line(*comport_barcode, c.barcode_port, 9600);
        try {
            comport_barcode->Open();
            comport_barcode->SetDTR(true);
            comport_barcode->SetRTS(true);
        } catch (const EComError &) {
            emit port_failed(Messages[15]);
        }
    }

    if (c.ivrel) {
        // The type decides how the framer cuts the byte stream. Bytes left over from before are
        // dropped with it, since they may belong to the other format or to half a telegram.
        ivrel_framer.type = c.ivrel_type;
        ivrel_framer.clear();
        if (c.ivrel_connection == 0) {
            set_line(*ComPort_ivrel, c.ivrel_port, 115200);
            try {
                ComPort_ivrel->Open();
                ComPort_ivrel->SetDTR(true);
            } catch (const EComError &) {
                emit port_failed(Messages[60]);
            }
        } else {
            ivrel_in_socket->set_controller_address(c.ivrel_address);
            int error = 0;
            if (!ivrel_in_socket->open(quint16(c.ivrel_in_port), &error))
                emit notice(socket_error_text(error), QStringLiteral("ivrel_socket_error"));
        }
    }
}

void StationPeripherals::link_up()
{
    const PeripheralConfig c = config();
    if (foot_switch_kind(c.foot.footswitch) == FootSwitchKind::Midi) {
        MidiInput1->close();
        if (!MidiInput1->open(c.foot.footswitch))
            emit notice(Messages[19], QStringLiteral("footswitch_not_found"));
    }
}

void StationPeripherals::open_angle_encoder(bool link_running)
{
    const PeripheralConfig c = config();
    // The link's sequence has to be finished before calibration parameter 4 is looked at below,
    // because only then has its value been read from this sensor.
    if (!c.external_angle || !link_running || link_.sequence_running())
        return;
    if (link_.calib_params[4].Value != 0)
        return;
    // Both resets come before the port opens, so they cannot discard anything received on the new
    // connection.
    angle_encoder.zero_at_connect();
    angle_encoder.angle_inbuffer.clear();
    set_line(*comport_angle, c.angle_port, 9600);
    try {
        comport_angle->Open();
        QString error;
        // A frame that cannot be sent is only noted and the next one is still tried. An EComError
        // ends the setup and is told as a notice instead.
        for (const QByteArray &frame : AngleEncoder::setup_frames()) {
            if (!comport_angle->Send(frame, &error))
                emit status_note(error);
        }
    } catch (const EComError &) {
        emit notice(Messages[98], QStringLiteral("angle_sensor_error"));
    }
}

void StationPeripherals::disconnect()
{
    comport_angle->Close();
    comport_barcode->Close();
    if (settings_.ivrel) {
        ComPort_ivrel->Close();
        ivrel_in_socket->close();
    }
    MidiInput1->close();
}

void StationPeripherals::barcode_received(const QByteArray &line)
{
    // The line is captured by value because its turn may come long after this callback has
    // returned.
    scans.run_in_turn([this, line] { emit scanned_line(line); });
}

void StationPeripherals::sensor_part_code(const QString &code)
{
    // The code is deferred twice: the zero timer lets the current receive step finish, then the
    // queue runs the code at once or puts it behind a scan that is still waiting.
    QPointer<StationPeripherals> self(this);
    QTimer::singleShot(0, this, [self, code] {
        if (self)
            self->scans.run_in_turn([self, code] {
                if (self)
                    emit self->sensor_code(code);
            });
    });
}

void StationPeripherals::tool_controller_bytes(const QByteArray &bytes)
{
    ToolControllerPairing &pairing = results_.tool_controller;
    // Taken again for each chunk, so a changed wait applies from the next bytes without a
    // reconnect.
    pairing.ivrel_wait = settings_.ivrel_wait;
    // One chunk may complete no telegram, one or several; an unfinished rest stays in the framer
    // for the next call.
    for (const IvrelTelegram &t : ivrel_framer.append(bytes)) {
        // The part number goes out before the result is paired, so listeners know the part when
        // the result signal follows. Only telegrams read by parse_qdl carry one.
        if (t.partno)
            emit tool_controller_part_number(*t.partno);
        // A telegram that is kept as pending gives no signal here; ToolControllerPairing::attach
        // writes it into the row of the sensor result that follows.
        if (pairing.take_telegram(t, results_.table) == ToolControllerPairing::Taken::IntoResultRow)
            emit tool_controller_result(pairing.written_row);
    }
}

void StationPeripherals::footswitch_poll()
{
    // The kind is checked on the live settings first, so a tick without a joystick foot switch
    // does not build a whole config.
    if (foot_switch_kind(settings_.footswitch) != FootSwitchKind::Joystick)
        return;
    foot_switch.settings = config().foot;
    // The joystick needs no opening: started on the first poll that wants it.
    if (!joystick.started() && !joystick.start())
        return;
    foot_switch.poll_joystick(joystick.any_button_down());
}

void StationPeripherals::midi_message(const std::vector<unsigned char> &message)
{
    // The settings are refreshed before the message is handled, so a changed mode already applies
    // to this press.
    foot_switch.settings = config().foot;
    foot_switch.midi_message(message);
}

void StationPeripherals::await_parameter_file(std::function<void()> rest, std::function<bool()> read)
{
    // To be called from inside the handling of the scan whose turn it is: the queue sees the wait
    // when that handling returns and stops before the next code.
    scans.wait_for_parameter_file(std::move(rest), std::move(read), parameter_file_limit);
}

void StationPeripherals::scan_wait_step()
{
    // The queue answers true once per wait, so further ticks before the timer fires do not arrange
    // a second resume.
    if (!scans.take_wait_over())
        return;
    // The code's remaining steps and the codes queued behind it may show
    // messages and dialogs: they run after the tick, not inside it.
    QTimer::singleShot(0, this, [this] { scans.resume(); });
}
