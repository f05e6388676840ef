/*
 * Turns a line from the scanner into an action and carries it out through BarcodeScanTarget,
 * keeping no state between calls. handle_scanned_line lowers the scanner lines, extracts and
 * classifies the code, and raises the lines again once the handling is finished. When the result
 * is waits_for_parameter_file the lines stay low, and the caller has to call finish_scanned_line
 * with the same line later to restore results and raise them.
 */
#include "core/peripherals/barcode_scanner.h"

#include "core/platform/windows1252.h"
#include "core/platform/plain_file_name.h"

#include <QFileInfo>

QString scanned_code_from_line(const QByteArray &line)
{
    QByteArray code = line;
    if (code.startsWith('\n'))
        code.remove(0, 1);
    // Takes off a whole run of line ends: "\nAB12\r\n" gives "AB12", and a lone CR gives an empty
    // code, which is then ignored.
    while (code.endsWith('\r') || code.endsWith('\n'))
        code.chop(1);
    return from_windows1252(code);
}

ScannedCodeKind classify_scanned_code(const QString &code)
{
    if (code.isEmpty())
        return ScannedCodeKind::Empty;
    if (code == QLatin1String("CR") || code == QLatin1String("ENTER"))
        return ScannedCodeKind::Confirm;
    if (code == QLatin1String("EXPORT"))
        return ScannedCodeKind::Export;
    return ScannedCodeKind::PartCode;
}

QString scan_parameter_file(const QString &folder, const QString &code)
{
    // The code becomes part of a path. The empty result for a refused code is handled by the
    // caller like a file that does not exist.
    if (!is_plain_file_name(code))
        return QString();
    QString base = folder;
    // An empty folder gets no slash, as "/" in front of the code would name the root directory.
    // "par" and "A7" give "par/A7.kqp".
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    return base + code + QStringLiteral(".kqp");
}

ScanProgress handle_scanned_code(const QString &code, const BarcodeSettings &s, BarcodeScanTarget &target,
                                 bool may_fill_scan_dialog)
{
    switch (classify_scanned_code(code)) {
    case ScannedCodeKind::Empty:
        return ScanProgress::finished;
    case ScannedCodeKind::Confirm:
        target.confirm_active_dialog();
        return ScanProgress::finished;
    case ScannedCodeKind::Export:
        target.post_export();
        return ScanProgress::finished;
    case ScannedCodeKind::PartCode:
        break;
    }
    // The dialog takes the code in place of the steps below, so results, page and part number stay
    // as they are.
    if (may_fill_scan_dialog && target.scan_dialog_visible()) {
        target.scan_dialog_enter(code);
        return ScanProgress::finished;
    }
    target.clear_results();
    target.show_page(s.tab_after_scan);
    target.set_part_number(s.barcode_prefix + code);
    target.set_scan_code(code);
    if (s.bc_parameter) {
        const QString file = scan_parameter_file(s.bc_parameter_path, code);
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            // Its values reach the sensor before the handling goes on.
            target.request_parameter_file(file);
            // Leaves before finish_scanned_code, so the long-term results are restored after the
            // wait for the file.
            return ScanProgress::waits_for_parameter_file;
        }
        target.parameter_file_missing();
    }
    finish_scanned_code(code, s, target);
    return ScanProgress::finished;
}

void finish_scanned_code(const QString &code, const BarcodeSettings &s, BarcodeScanTarget &target)
{
    if (s.use_cpk)
        target.restore_long_term_results(code);
}

ScanProgress handle_scanned_line(const QByteArray &line, const BarcodeSettings &s, BarcodeScanTarget &target)
{
    // The scanner holds further codes while this one is handled.
    target.set_scanner_lines(false);
    const ScanProgress progress = handle_scanned_code(scanned_code_from_line(line), s, target, true);
    if (progress == ScanProgress::finished)
        target.set_scanner_lines(true);
    return progress;
}

void finish_scanned_line(const QByteArray &line, const BarcodeSettings &s, BarcodeScanTarget &target)
{
    finish_scanned_code(scanned_code_from_line(line), s, target);
    target.set_scanner_lines(true);
}

int next_forced_scan_item(const std::array<bool, 4> &force, const std::array<bool, 4> &scanned)
{
    // The lowest index wins: with items 0, 2 and 3 forced and 0 already scanned, the answer is 2.
    for (int i = 0; i < 4; ++i)
        if (force[size_t(i)] && !scanned[size_t(i)])
            return i;
    return -1;
}
