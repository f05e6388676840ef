#include "core/peripherals/barcode_scanner.h"

#include "core/platform/windows1252.h"
#include "core/platform/plain_file_name.h"

#include <QFileInfo>

QString scanned_code_from_line(const QByteArray &line)
{
    QByteArray code = line;
    if (code.startsWith('\n'))
        code.remove(0, 1);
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
    if (!is_plain_file_name(code))
        return QString();
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    return base + code + QStringLiteral(".kqp");
}

void handle_scanned_code(const QString &code, const BarcodeSettings &s, BarcodeScanTarget &target,
                         bool may_fill_scan_dialog)
{
    switch (classify_scanned_code(code)) {
    case ScannedCodeKind::Empty:
        return;
    case ScannedCodeKind::Confirm:
        target.confirm_active_dialog();
        return;
    case ScannedCodeKind::Export:
        target.post_export();
        return;
    case ScannedCodeKind::PartCode:
        break;
    }
    if (may_fill_scan_dialog && target.scan_dialog_visible()) {
        target.scan_dialog_enter(code);
        return;
    }
    target.clear_results();
    target.show_page(s.tab_after_scan);
    target.set_part_number(s.barcode_prefix + code);
    target.set_scan_code(code);
    if (s.bc_parameter) {
        const QString file = scan_parameter_file(s.bc_parameter_path, code);
        if (!file.isEmpty() && QFileInfo(file).isFile())
            target.read_parameter_file(file);
        else
            target.parameter_file_missing();
    }
    if (s.use_cpk)
        target.restore_long_term_results(code);
}

void handle_scanned_line(const QByteArray &line, const BarcodeSettings &s, BarcodeScanTarget &target)
{
    // The scanner holds further codes while this one is handled.
    target.set_scanner_lines(false);
    handle_scanned_code(scanned_code_from_line(line), s, target, true);
    target.set_scanner_lines(true);
}

int next_forced_scan_item(const std::array<bool, 4> &force, const std::array<bool, 4> &scanned)
{
    for (int i = 0; i < 4; ++i)
        if (force[size_t(i)] && !scanned[size_t(i)])
            return i;
    return -1;
}
