// A line from the barcode scanner's port, handled as a scanned code.
#include "core/peripherals/barcode_scanner.h"
#include "fuzz_input.h"

namespace {
// Receives whatever the scan handler asks of the station and drops it. The one answer it gives is
// whether the scan dialog is open, taken from dialog_.
class Station : public BarcodeScanTarget {
public:
    void set_scanner_lines(bool) override {}
    void confirm_active_dialog() override {}
    void post_export() override {}
    bool scan_dialog_visible() override { return dialog_; }
    void scan_dialog_enter(const QString &) override {}
    void clear_results() override {}
    void show_page(int) override {}
    void set_part_number(const QString &) override {}
    void set_scan_code(const QString &) override {}
    void request_parameter_file(const QString &) override {}
    void parameter_file_missing() override {}
    void restore_long_term_results(const QString &) override {}
    bool dialog_ = false;
};
} // namespace

// The first byte modulo 8 gives three option bits and the remaining bytes are the scanned line. A
// 5 sets bits 0 and 2: prefix "P", dialog open and use_cpk on, with bc_parameter off.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 8);
    BarcodeSettings settings;
    settings.barcode_prefix = choice & 1 ? QStringLiteral("P") : QString();
    settings.bc_parameter = choice & 2;
    settings.bc_parameter_path = fuzz::private_folder();
    settings.use_cpk = choice & 4;
    Station station;
    station.dialog_ = choice & 1;
    // The second half runs only when the first reports that it waits for a parameter file, and
    // then at once with the same line and settings.
    if (handle_scanned_line(input, settings, station) == ScanProgress::waits_for_parameter_file)
        finish_scanned_line(input, settings, station);
    return 0;
}
