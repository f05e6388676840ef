#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <chrono>

// What a scanned line means.
enum class ScannedCodeKind { Empty, Confirm, Export, PartCode };

// The code of one scanned line: a leading LF (left over from a scanner that
// ends its codes with CR LF) and every trailing CR and LF removed. The bytes
// are taken in the Windows ANSI code page, as the scanner's driver sends them.
QString scanned_code_from_line(const QByteArray &line);
// "CR" and "ENTER" confirm, "EXPORT" exports (whole code, case-sensitive).
ScannedCodeKind classify_scanned_code(const QString &code);

// Scanner settings the handler needs (ini section barcode).
struct BarcodeSettings {
    QString barcode_prefix;
    bool bc_parameter = true;
    QString bc_parameter_path;
    bool use_cpk = false;
    int tab_after_scan = 0;
};

// What the handling of a scanned code does to the station; the main window
// implements it, tests record it.
class BarcodeScanTarget {
public:
    virtual ~BarcodeScanTarget() = default;
    virtual void set_scanner_lines(bool raised) = 0; // DTR (and RTS when raised)
    virtual void confirm_active_dialog() = 0;        // one Return to the last active pop-up
    virtual void post_export() = 0;                  // WM_EXPORT
    virtual bool scan_dialog_visible() = 0;
    virtual void scan_dialog_enter(const QString &code) = 0; // put into its edit and confirm
    virtual void clear_results() = 0;
    virtual void show_page(int page) = 0;
    virtual void set_part_number(const QString &text) = 0;
    virtual void set_scan_code(const QString &code) = 0; // scan_code and cpk_scan_code
    // Asks for the parameter file to be read; its own timer reads it later.
    virtual void request_parameter_file(const QString &file) = 0;
    virtual void parameter_file_missing() = 0; // stop recording, Messages[16]
    virtual void restore_long_term_results(const QString &code) = 0;
};

// The parameter file named by a code: folder + "/" + code + ".kqp"; empty
// when the code is no plain file name.
QString scan_parameter_file(const QString &folder, const QString &code);

// How far the handling of a code got: a code whose parameter file is to be
// read stops after asking for it, and its finish function takes the
// remaining steps once the file has been read (or the wait gave up).
enum class ScanProgress { finished, waits_for_parameter_file };

// Handles one scanned line as the scanner port delivers it (with its CR).
ScanProgress handle_scanned_line(const QByteArray &line, const BarcodeSettings &settings, BarcodeScanTarget &target);
void finish_scanned_line(const QByteArray &line, const BarcodeSettings &settings, BarcodeScanTarget &target);
// The code part: a code from the scanner or one a LAN sensor reported (the
// latter never goes into the scan dialog).
ScanProgress handle_scanned_code(const QString &code, const BarcodeSettings &settings, BarcodeScanTarget &target,
                                 bool may_fill_scan_dialog);
void finish_scanned_code(const QString &code, const BarcodeSettings &settings, BarcodeScanTarget &target);

// Forced scans: the first part datum (0 part number, 1 part name, 2 batch,
// 3 comment) that is forced and not yet entered; -1 when none.
int next_forced_scan_item(const std::array<bool, 4> &force, const std::array<bool, 4> &scanned);
