#include "core/curves/automatic_save.h"

#include <QDir>
#include <QFile>

AutomaticSaveName automatic_graph_file_name(const QString &folder, bool with_scan_code, const QString &scan_code,
                                            const QString &serial, const QDateTime &now,
                                            const std::function<bool(const QString &)> &exists)
{
    AutomaticSaveName r;
    const QString code = scan_code.trimmed();
    const QString serial_text = serial.trimmed();
    if (with_scan_code && !code.isEmpty() && !is_plain_file_name(code)) {
        r.refused = true;
        return r;
    }
    const QString stem = (with_scan_code ? code + "_" : QString()) + serial_text + "_" +
                         now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // The serial comes from the sensor: it must not lead out of the folder either.
    if (!is_plain_file_name(stem)) {
        r.refused = true;
        return r;
    }
    const QDir dir(folder);
    QString path = dir.filePath(stem + ".kqg");
    const auto taken = [&](const QString &p) { return exists ? exists(p) : QFile::exists(p); };
    for (int n = 2; taken(path); ++n)
        path = dir.filePath(stem + QStringLiteral("_%1.kqg").arg(n));
    r.path = path;
    return r;
}
