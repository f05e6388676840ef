/*
 * Brings what the peripherals report into the main window. setup_peripherals takes the port
 * pointers from `peripherals` and connects its signals, so it runs before the other methods use a
 * port. A scanned line or sensor code goes to a handler function that acts on the window through a
 * ScanTarget. If the handler reports that it waits for a parameter file, the remaining steps are
 * handed to await_parameter_file and run once read_params_request is false. Raw bytes take the
 * opposite way, through short forwarders into `peripherals` or `angle_encoder`.
 */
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
#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_scan.h"
#include "app/station_windows.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>

namespace {

bool scan_dialog_visible() { return Form_scan.built() && Form_scan.built()->isVisible(); }

// What the handling of a scanned code does on this window.
class ScanTarget final : public BarcodeScanTarget {
public:
    explicit ScanTarget(TForm1 &w) : w_(w) {}

    // Lowering drops DTR alone; RTS is set on raising and otherwise left as it is. comport_barcode
    // must already have been taken over by setup_peripherals.
    void set_scanner_lines(bool raised) override
    {
        w_.comport_barcode->SetDTR(raised);
        if (raised)
            w_.comport_barcode->SetRTS(true);
    }
    void confirm_active_dialog() override { w_.handle_sensor_scan(QStringLiteral("CR")); }
    void post_export() override { w_.handle_sensor_scan(QStringLiteral("EXPORT")); }
    // The leading :: picks the free function above; without it the method would call itself
    // without end.
    bool scan_dialog_visible() override { return ::scan_dialog_visible(); }
    void scan_dialog_enter(const QString &code) override
    {
        if (!Form_scan)
            return;
        // The code has to be in the edit before the dialog's OK handling runs.
        Form_scan->Edit1->setText(code);
        Form_scan->OKClick();
    }
    void clear_results() override { w_.clear_results(); }
    void show_page(int page) override { w_.ui.PageControl1->setCurrentIndex(page); }
    void set_part_number(const QString &text) override
    {
        // A changed text fires textChanged, which the results page connects to
        // ed_result_partnoChange, so the scan code label follows.
        if (QLineEdit *edit = w_.ui.ed_result_partno())
            edit->setText(text);
    }
    // Both copies change together here, while restore_long_term_results sets cpk_scan_code alone.
    // cpk_scan_code is the one that picks the long-term file.
    void set_scan_code(const QString &code) override
    {
        w_.scan_code = code;
        w_.cpk_scan_code = code;
    }
    void request_parameter_file(const QString &file) override
    {
        // The name is stored before the flag goes up, so that a raised flag comes with the name it
        // belongs to.
        w_.read_params_request_filename = file;
        w_.read_params_request = true;
    }
    void parameter_file_missing() override { w_.peripheral_port_failed(Messages[16]); }
    void restore_long_term_results(const QString &code) override
    {
        // A code that is no plain file name names no long-term file.
        if (!is_plain_file_name(code))
            return;
        // Set first, because restore_result_datasets reads the file of cpk_scan_code.
        w_.cpk_scan_code = code;
        w_.restore_result_datasets();
    }

private:
    TForm1 &w_;
};

} // namespace

void TForm1::setup_peripherals()
{
    comport_barcode = peripherals.comport_barcode;
    comport_angle = peripherals.comport_angle;
    ComPort_ivrel = peripherals.ComPort_ivrel;
    ivrel_in_socket = peripherals.ivrel_in_socket;
    MidiInput1 = peripherals.MidiInput1;

    // A scanned code's turn: what it does is the window's (part data, the
    // page, the scan dialog, the parameter file).
    connect(&peripherals, &StationPeripherals::scanned_line, this, &TForm1::scanned_line);
    connect(&peripherals, &StationPeripherals::sensor_code, this, &TForm1::sensor_code);
    connect(&peripherals, &StationPeripherals::tool_controller_part_number, this,
            &TForm1::tool_controller_part_number);
    connect(&peripherals, &StationPeripherals::tool_controller_result, this, &TForm1::results_row_changed);
    // Messages open after the tick (a port may fail while the connect runs in it).
    connect(&peripherals, &StationPeripherals::port_failed, this, &TForm1::peripheral_port_failed,
            Qt::QueuedConnection);
    connect(&peripherals, &StationPeripherals::notice, this, &TForm1::peripheral_message, Qt::QueuedConnection);
    connect(&station_, &Station::keyboard_text, this, &TForm1::keyboard_string);
}

void TForm1::peripheral_message(const QString &text, const QString &name)
{
    // Not modal: the tick keeps reading the sensor while the box is open.
    open_message_box(this, text, name.toLatin1().constData());
}

void TForm1::show_station_message(const QString &text)
{
    if (form_messagebox)
        form_messagebox->dialog(text);
    else
        peripheral_message(text, QStringLiteral("peripheral_message"));
}

// Stops before it reports, so the stop does not depend on how the message is shown. A missing
// parameter file takes this path too, as a direct call.
void TForm1::peripheral_port_failed(const QString &message)
{
    BtnStopClick();
    show_station_message(message);
}

PeripheralConfig TForm1::peripheral_config() const { return peripherals.config(); }

// With the setting on, a parameter 4 of 0 gives true and a value of 1 gives false. Until the
// connect sequence has read the parameter, the answer rests on the value held so far.
bool TForm1::external_angle_in_use() const
{
    return settings.external_angle && calib_params[4].Value == 0;
}

void TForm1::clear_part_data()
{
    scan_code.clear();
    cpk_scan_code.clear();
    for (QLineEdit *edit : ui.part_data_edits)
        if (edit)
            edit->clear();
}

// The part data is cleared first; in the other order a code scanned while the ports connect could
// be wiped.
void TForm1::peripherals_connecting()
{
    clear_part_data();
    peripherals.connecting();
}

void TForm1::peripherals_link_up()
{
    peripherals.link_up();
    // The encoder needs calibration parameter 4, which the connect sequence
    // reads; while it runs, the station's `identified` opens the encoder.
    open_angle_encoder();
}

void TForm1::open_angle_encoder() { station_.open_angle_encoder(); }

void TForm1::peripherals_disconnect() { peripherals.disconnect(); }

// Passes on the remaining steps with a test that tells when they may run. The test is true while
// no request is pending, so the flag must be raised before this call, as request_parameter_file
// does.
void TForm1::await_parameter_file(std::function<void()> rest)
{
    peripherals.await_parameter_file(std::move(rest), [this] { return !read_params_request; });
}

// The target lives for this one call, so `steps` must not keep a reference to it. It holds nothing
// but the window, which lets the two halves of a scan use different targets.
void TForm1::with_scan_target(const std::function<void(BarcodeScanTarget &)> &steps)
{
    ScanTarget target(*this);
    steps(target);
}

void TForm1::scanned_line(const QByteArray &line)
{
    // One copy of the settings serves both halves of the scan, even if they are changed while the
    // parameter file is being read.
    const BarcodeSettings barcode_settings = peripheral_config().barcode;
    ScanProgress progress = ScanProgress::finished;
    with_scan_target([&](BarcodeScanTarget &t) { progress = handle_scanned_line(line, barcode_settings, t); });
    // The lambda runs after this method has returned, hence the captures of line and settings by
    // value.
    if (progress == ScanProgress::waits_for_parameter_file)
        await_parameter_file([this, line, barcode_settings] {
            with_scan_target([&](BarcodeScanTarget &t) { finish_scanned_line(line, barcode_settings, t); });
        });
}

void TForm1::sensor_code(const QString &code)
{
    const BarcodeSettings barcode_settings = peripheral_config().barcode;
    ScanProgress progress = ScanProgress::finished;
    with_scan_target([&](BarcodeScanTarget &t) { progress = handle_scanned_code(code, barcode_settings, t, false); });
    if (progress == ScanProgress::waits_for_parameter_file)
        await_parameter_file([this, code, barcode_settings] {
            with_scan_target([&](BarcodeScanTarget &t) { finish_scanned_code(code, barcode_settings, t); });
        });
}

void TForm1::comport_barcodeReceiveCallBack(const QByteArray &Data) { peripherals.barcode_received(Data); }

void TForm1::handle_sensor_part_code(const QString &code) { peripherals.sensor_part_code(code); }

// Opens the scan dialog for the next item that still has to be scanned. The scanned_ flags fall
// back to false with each appended result and each clear, which starts the round again.
void TForm1::forced_scans()
{
    const PeripheralConfig c = peripheral_config();
    if (!c.barcode_enable || link.sequence_running() || !Form_scan || scan_dialog_visible())
        return;
    const int item = next_forced_scan_item(
        c.force_scan, std::array<bool, 4>{scanned_toolno, scanned_toolname, scanned_batch, scanned_comment});
    if (item < 0)
        return;
    // The item is set before the dialog shows. show() returns at once, and the visibility test
    // above keeps the next call from opening it again.
    Form_scan->item = item;
    Form_scan->show();
}

void TForm1::comport_angleReceiveCallBack(const QByteArray &Data) { angle_encoder.receive(Data); }

void TForm1::ComPort_ivrelReceiveCallBack(const QByteArray &Data) { peripherals.tool_controller_bytes(Data); }

// Datagrams and serial bytes share one entry, so the tool controller's data is treated alike over
// either connection.
void TForm1::OnIvrelReceive(const QByteArray &datagram) { peripherals.tool_controller_bytes(datagram); }

void TForm1::tool_controller_part_number(const QString &partno)
{
    if (QLineEdit *edit = ui.ed_result_partno())
        edit->setText(partno);
}

void TForm1::footswitch_poll() { peripherals.footswitch_poll(); }

void TForm1::MidiInput1MidiInput(const std::vector<unsigned char> &message) { peripherals.midi_message(message); }

// The output object is made at the first text and kept for later ones. The :: picks the free
// function of the same name.
void TForm1::keyboard_string(const QString &text)
{
    if (!keyboard_output_)
        keyboard_output_ = std::make_unique<KeyboardOutput>();
    ::keyboard_string(*keyboard_output_, text);
}
