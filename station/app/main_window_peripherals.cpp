#include "app/main_window.h"
#include "core/comport/com_port.h"
#include "core/peripherals/ivrel_udp_input.h"
#include "core/peripherals/keyboard_output.h"
#include "core/peripherals/midi_input.h"
#include "core/peripherals/peripheral_config.h"
#include "core/peripherals/station_peripherals.h"
#include "core/ui/message_box.h"

#include "core/texts/message_texts.h"
#include "core/platform/plain_file_name.h"
#include "core/peripherals/scan_queue.h"
#include "core/results/results_table.h"
#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_scan.h"
#include "app/station_windows.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

namespace {

// The scanner's effects on the station, as the barcode handling asks for them.
class ScanTarget final : public BarcodeScanTarget {
public:
    ScanTarget(TForm1 &w, const std::function<void(const QString &)> &confirm_or_export)
        : w_(w), confirm_or_export_(confirm_or_export)
    {
    }

    void set_scanner_lines(bool raised) override
    {
        w_.comport_barcode->SetDTR(raised);
        if (raised)
            w_.comport_barcode->SetRTS(true);
    }
    void confirm_active_dialog() override { confirm_or_export_(QStringLiteral("CR")); }
    void post_export() override { confirm_or_export_(QStringLiteral("EXPORT")); }
    bool scan_dialog_visible() override
    {
        return w_.peripheral_hooks.scan_dialog_visible && w_.peripheral_hooks.scan_dialog_visible();
    }
    void scan_dialog_enter(const QString &code) override
    {
        if (w_.peripheral_hooks.scan_dialog_enter)
            w_.peripheral_hooks.scan_dialog_enter(code);
    }
    void clear_results() override
    {
        if (w_.peripheral_hooks.clear_results)
            w_.peripheral_hooks.clear_results();
    }
    void show_page(int page) override
    {
        w_.ui.PageControl1->setCurrentIndex(page);
    }
    void set_part_number(const QString &text) override
    {
        if (QLineEdit *edit = w_.ui.ed_result_partno())
            edit->setText(text);
    }
    void set_scan_code(const QString &code) override
    {
        w_.scan_code = code;
        w_.cpk_scan_code = code;
    }
    void request_parameter_file(const QString &file) override
    {
        if (w_.peripheral_hooks.request_parameter_file)
            w_.peripheral_hooks.request_parameter_file(file);
    }
    void parameter_file_missing() override
    {
        if (w_.peripheral_hooks.stop_recording)
            w_.peripheral_hooks.stop_recording();
        w_.peripheral_hooks.show_message(Messages[16]);
    }
    void restore_long_term_results(const QString &code) override
    {
        // A code that is no plain file name names no long-term file.
        if (is_plain_file_name(code) && w_.peripheral_hooks.restore_result_datasets)
            w_.peripheral_hooks.restore_result_datasets(code);
    }

private:
    TForm1 &w_;
    const std::function<void(const QString &)> &confirm_or_export_;
};

} // namespace

void TForm1::setup_peripherals()
{
    scans_ = std::make_unique<ScanQueue>();
    comport_barcode = new TComPort(this);
    comport_barcode->setObjectName(QStringLiteral("comport_barcode"));
    comport_barcode->ReceiveMode = rmTERM;
    comport_barcode->SetTerminator(QStringLiteral("#13"));
    comport_barcode->ReceiveCallBack = [this](const QByteArray &d) { comport_barcodeReceiveCallBack(d); };

    comport_angle = new TComPort(this);
    comport_angle->setObjectName(QStringLiteral("comport_angle"));
    comport_angle->ReceiveMode = rmRAW;
    comport_angle->ReceiveCallBack = [this](const QByteArray &d) { comport_angleReceiveCallBack(d); };

    ComPort_ivrel = new TComPort(this);
    ComPort_ivrel->setObjectName(QStringLiteral("ComPort_ivrel"));
    ComPort_ivrel->ReceiveMode = rmRAW;
    ComPort_ivrel->ReceiveCallBack = [this](const QByteArray &d) { ComPort_ivrelReceiveCallBack(d); };

    ivrel_in_socket = new IvrelUdpInput(this);
    ivrel_in_socket->setObjectName(QStringLiteral("ivrel_in_socket"));
    ivrel_in_socket->on_datagram = [this](const QByteArray &d) { OnIvrelReceive(d); };

    MidiInput1 = new MidiInput(this);
    MidiInput1->setObjectName(QStringLiteral("MidiInput1"));
    MidiInput1->on_message = [this](const std::vector<unsigned char> &m) { MidiInput1MidiInput(m); };

    foot_switch.actions.digital_input = [this](uint16_t bit, bool on) {
        if (on)
            link.digital_in_changed |= bit;
        else
            link.digital_in_changed &= ~int32_t(bit);
    };
    foot_switch.actions.add_curve = [this] {
        if (peripheral_hooks.add_curve)
            peripheral_hooks.add_curve();
    };
    foot_switch.actions.keyboard_output = [this] {
        const KeyboardOutputValues typed =
            peripheral_hooks.keyboard_values ? peripheral_hooks.keyboard_values() : KeyboardOutputValues{};
        keyboard_string(keyboard_output_text(foot_switch.settings.footswitch_kb_item,
                                             foot_switch.settings.footswitch_kb_decimal, typed));
    };

    // The station's message box and scan dialog once they exist; the hooks
    // look them up at each use.
    peripheral_hooks.show_message = [this](const QString &text) {
        if (form_messagebox)
            form_messagebox->dialog(text);
        else
            peripheral_message(text, "peripheral_message");
    };
    peripheral_hooks.scan_dialog_visible = [] { return Form_scan.built() && Form_scan.built()->isVisible(); };
    peripheral_hooks.scan_dialog_enter = [](const QString &code) {
        if (!Form_scan)
            return;
        Form_scan->Edit1->setText(code);
        Form_scan->OKClick();
    };
    peripheral_hooks.show_scan_dialog = [](int item) {
        if (!Form_scan)
            return;
        Form_scan->item = item;
        Form_scan->show();
    };
    peripheral_hooks.scanned_flags = [this] {
        return std::array<bool, 4>{scanned_toolno, scanned_toolname, scanned_batch, scanned_comment};
    };
    // The sensor's reset also zeroes the external angle.
    connect(&link.events, &LinkEvents::reset_acknowledged, this, [this] {
        angle_encoder.zero_reset();
        sync_external_angle();
    });
    peripheral_hooks.keyboard_values = [this] {
        KeyboardOutputValues v;
        v.values = all_values;
        v.torque_text = [this](double x) { return torque_scale.get_torque_string_value(x); };
        v.ext_unit_factor = live.ext.unit_factor;
        v.ext_digits = live.ext.digits;
        return v;
    };
    on_sensor_part_code = [this](const QString &code) { handle_sensor_part_code(code); };
}

void TForm1::peripheral_message(const QString &text, const char *name)
{
    // Not modal: the tick keeps reading the sensor while the box is open.
    open_message_box(this, text, name);
}

PeripheralConfig TForm1::peripheral_config() const
{
    PeripheralConfig c = peripheral_config_of(*this);
    c.parameter_file_limit = parameter_file_limit;
    return c;
}

bool TForm1::external_angle_in_use() const
{
    return external_angle && calib_params[4].Value == 0;
}

void TForm1::sync_external_angle()
{
    external_angle_value = angle_encoder.external_angle_value;
    recorder.external_angle_value = external_angle_value;
}

void TForm1::peripherals_connecting()
{
    const PeripheralConfig c = peripheral_config();
    ivrel_pairing.clear();
    ivrel_pairing.ivrel_wait = c.ivrel_wait;
    scan_code.clear();
    cpk_scan_code.clear();
    for (QLineEdit *edit : ui.part_data_edits)
        if (edit)
            edit->clear();
    foot_switch.settings = c.foot;

    if (c.barcode_enable) {
        comport_barcode->Port = QStringLiteral("COM%1").arg(c.barcode_port);
        comport_barcode->Baud = 9600;
        comport_barcode->DataBits = 8;
        comport_barcode->Parity = ptNONE;
        comport_barcode->StopBits = sbONE;
        try {
            comport_barcode->Open();
            comport_barcode->SetDTR(true);
            comport_barcode->SetRTS(true);
        } catch (const EComError &) {
            if (peripheral_hooks.stop_recording)
                peripheral_hooks.stop_recording();
            peripheral_hooks.show_message(Messages[15]);
        }
    }

    if (c.ivrel) {
        ivrel_framer.type = c.ivrel_type;
        ivrel_framer.clear();
        if (c.ivrel_connection == 0) {
            ComPort_ivrel->Port = QStringLiteral("COM%1").arg(c.ivrel_port);
            ComPort_ivrel->Baud = 115200;
            ComPort_ivrel->DataBits = 8;
            ComPort_ivrel->Parity = ptNONE;
            ComPort_ivrel->StopBits = sbONE;
            ComPort_ivrel->ReceiveMode = rmRAW;
            try {
                ComPort_ivrel->Open();
                ComPort_ivrel->SetDTR(true);
            } catch (const EComError &) {
                if (peripheral_hooks.stop_recording)
                    peripheral_hooks.stop_recording();
                peripheral_hooks.show_message(Messages[60]);
            }
        } else {
            ivrel_in_socket->set_controller_address(c.ivrel_address);
            int error = 0;
            if (!ivrel_in_socket->open(quint16(c.ivrel_in_port), &error))
                peripheral_message(socket_error_text(error), "ivrel_socket_error");
        }
    }
}

void TForm1::peripherals_link_up()
{
    const PeripheralConfig c = peripheral_config();
    if (foot_switch_kind(c.foot.footswitch) == FootSwitchKind::Midi) {
        MidiInput1->close();
        if (!MidiInput1->open(c.foot.footswitch))
            peripheral_message(Messages[19], "footswitch_not_found");
    }

    // The encoder needs calibration parameter 4, which the connect sequence
    // reads; while it runs, the station's `identified` opens the encoder.
    open_angle_encoder();
}

void TForm1::open_angle_encoder()
{
    const PeripheralConfig c = peripheral_config();
    if (!c.external_angle || !timer1_enabled || link.sequence_running())
        return;
    if (calib_params[4].Value != 0)
        return;
    angle_encoder.zero_at_connect();
    angle_encoder.angle_inbuffer.clear();
    sync_external_angle();
    comport_angle->Port = QStringLiteral("COM%1").arg(c.angle_port);
    comport_angle->Baud = 9600;
    comport_angle->DataBits = 8;
    comport_angle->Parity = ptNONE;
    comport_angle->StopBits = sbONE;
    comport_angle->ReceiveMode = rmRAW;
    try {
        comport_angle->Open();
        QString error;
        for (const QByteArray &frame : AngleEncoder::setup_frames()) {
            if (!comport_angle->Send(frame, &error))
                show_status_note(error);
        }
    } catch (const EComError &) {
        peripheral_message(Messages[98], "angle_sensor_error");
    }
}

void TForm1::peripherals_disconnect()
{
    comport_angle->Close();
    comport_barcode->Close();
    if (ivrel) {
        ComPort_ivrel->Close();
        ivrel_in_socket->close();
    }
    MidiInput1->close();
}

void TForm1::await_parameter_file(std::function<void()> rest)
{
    const PeripheralHooks &h = peripheral_hooks;
    scans_->wait_for_parameter_file(
        std::move(rest), [&h] { return !h.parameter_file_pending || !h.parameter_file_pending(); },
        parameter_file_limit);
}

void TForm1::scan_wait_step()
{
    if (!scans_->take_wait_over())
        return;
    // The code's remaining steps and the codes queued behind it may show
    // messages and dialogs: they run after the tick, not inside it.
    QTimer::singleShot(0, this, [this] { scans_->resume(); });
}

void TForm1::with_scan_target(const std::function<void(BarcodeScanTarget &)> &steps)
{
    const std::function<void(const QString &)> confirm_or_export = [this](const QString &text) {
        handle_sensor_scan(text);
    };
    ScanTarget target(*this, confirm_or_export);
    steps(target);
}

void TForm1::comport_barcodeReceiveCallBack(const QByteArray &Data)
{
    scans_->run_in_turn([this, Data] {
        const BarcodeSettings settings = peripheral_config().barcode;
        ScanProgress progress = ScanProgress::finished;
        with_scan_target([&](BarcodeScanTarget &t) { progress = handle_scanned_line(Data, settings, t); });
        if (progress == ScanProgress::waits_for_parameter_file)
            await_parameter_file([this, Data, settings] {
                with_scan_target([&](BarcodeScanTarget &t) { finish_scanned_line(Data, settings, t); });
            });
    });
}

void TForm1::handle_sensor_part_code(const QString &code)
{
    // Runs after the receive step: reading the code's parameter file waits
    // for the sensor's answers, which the receive step would not split.
    QPointer<TForm1> self(this);
    QTimer::singleShot(0, this, [self, code] {
        if (!self)
            return;
        self->scans_->run_in_turn([self, code] {
            const BarcodeSettings settings = self->peripheral_config().barcode;
            ScanProgress progress = ScanProgress::finished;
            self->with_scan_target(
                [&](BarcodeScanTarget &t) { progress = handle_scanned_code(code, settings, t, false); });
            if (progress == ScanProgress::waits_for_parameter_file)
                self->await_parameter_file([self, code, settings] {
                    self->with_scan_target([&](BarcodeScanTarget &t) { finish_scanned_code(code, settings, t); });
                });
        });
    });
}

void TForm1::forced_scans()
{
    const PeripheralConfig c = peripheral_config();
    if (!c.barcode_enable || link.sequence_running() || !peripheral_hooks.show_scan_dialog ||
        !peripheral_hooks.scanned_flags)
        return;
    if (peripheral_hooks.scan_dialog_visible && peripheral_hooks.scan_dialog_visible())
        return;
    const int item = next_forced_scan_item(c.force_scan, peripheral_hooks.scanned_flags());
    if (item >= 0)
        peripheral_hooks.show_scan_dialog(item);
}

void TForm1::comport_angleReceiveCallBack(const QByteArray &Data)
{
    // Decoded at the next curve sample's end byte (connect_station_parts).
    angle_encoder.receive(Data);
}

void TForm1::ComPort_ivrelReceiveCallBack(const QByteArray &Data) { handle_ivrel_bytes(Data); }

void TForm1::OnIvrelReceive(const QByteArray &datagram) { handle_ivrel_bytes(datagram); }

void TForm1::handle_ivrel_bytes(const QByteArray &bytes)
{
    ivrel_pairing.ivrel_wait = ivrel_wait;
    for (const IvrelTelegram &t : ivrel_framer.append(bytes)) {
        if (t.partno) {
            if (QLineEdit *edit = ui.ed_result_partno())
                edit->setText(*t.partno);
        }
        ResultsTable *table = peripheral_hooks.results_table ? peripheral_hooks.results_table() : nullptr;
        if (!table) {
            ResultsTable none;
            ivrel_pairing.take_telegram(t, none);
            continue;
        }
        if (ivrel_pairing.take_telegram(t, *table) == ToolControllerPairing::Taken::IntoResultRow &&
            peripheral_hooks.results_row_changed)
            peripheral_hooks.results_row_changed(ivrel_pairing.written_row);
    }
}

void TForm1::footswitch_poll()
{
    if (foot_switch_kind(footswitch) != FootSwitchKind::Joystick)
        return;
    foot_switch.settings = peripheral_config().foot;
    // The joystick needs no opening: started on the first poll that wants it.
    if (!joystick.started() && !joystick.start())
        return;
    foot_switch.poll_joystick(joystick.any_button_down());
}

void TForm1::MidiInput1MidiInput(const std::vector<unsigned char> &message)
{
    foot_switch.settings = peripheral_config().foot;
    foot_switch.midi_message(message);
}

void TForm1::keyboard_string(const QString &text)
{
    if (!keyboard_output_)
        keyboard_output_ = std::make_unique<KeyboardOutput>();
    ::keyboard_string(*keyboard_output_, text);
}
