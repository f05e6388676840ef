/*
 * Writes a results table as numbered Q-DAS files, either one DFQ file or a DFD and DFX pair. The
 * export first checks that there are results and, if the part number names a subfolder, that it is
 * usable. It then creates the folder if needed, takes the number after the highest one found there
 * and writes the header and value lines. The outcome carries the kind of result, a detail text or
 * the name of the first file.
 */
#include "exports/qdas/qdas_export.h"

#include "core/platform/plain_file_name.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <limits>

namespace {

bool write_file(const QString &path, const QByteArray &bytes, QString *detail)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *detail = f.errorString();
        return false;
    }
    // Flushing here brings out errors of buffered data while the file is still open and its error
    // text can be reported.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        *detail = f.errorString();
        return false;
    }
    f.close();
    return f.error() == QFileDevice::NoError;
}

} // namespace

bool Tform_qs::valid_part_number(const QString &p)
{
    if (p.isEmpty() || p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('$')) || p.contains(QLatin1Char('\\')))
        return false;
    if (!is_plain_file_name(p))
        return false;
    for (QChar c : p) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

// Returns the highest number in use, or 0 when no name matches, so numbering starts at 1. Folders
// and hidden entries count too, since they also occupy a name.
int Tform_qs::search_filename(const QString &folder)
{
    static const QRegularExpression own_name(QStringLiteral("^([0-9]{8,})\\.(DFQ|DFD|DFX)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    qint64 highest = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = own_name.match(name);
        if (!m.hasMatch())
            continue;
        QString digits = m.captured(1);
        // Leading zeros go first so that the length test sees only significant digits: "00000042"
        // becomes "42". More than 10 digits cannot fit an int, and dropping them keeps the
        // conversion from overflowing.
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() > 10)
            continue;
        const qint64 n = digits.toLongLong();
        if (n <= std::numeric_limits<int>::max() && n > highest)
            highest = n;
    }
    return int(highest);
}

Tform_qs::Outcome Tform_qs::export_values(const QdasHeader &header, const ResultsTable &table) const
{
    Outcome out;
    if (!table.holds_results()) {
        out.kind = Outcome::Kind::no_data;
        return out;
    }
    const QString p = header.part_number;
    if (qs_comment > 0 && !valid_part_number(p)) {
        out.kind = Outcome::Kind::invalid_part_number;
        return out;
    }
    QString folder = qs_path;
    if (qs_comment > 0)
        folder = QDir(folder).filePath(p);
    // mkdir creates a single level, so the parent folder must already exist.
    if (!QDir(folder).exists() && !QDir().mkdir(folder)) {
        out.detail = QStringLiteral("folder %1 not created").arg(folder);
        return out;
    }
    const int highest = search_filename(folder);
    // Adding 1 to the largest int would overflow.
    if (highest == std::numeric_limits<int>::max()) {
        out.detail = QStringLiteral("no file number left");
        return out;
    }
    // Eight digits are the minimum: 41 leads to "00000042", while a nine-digit number keeps its
    // full length and is still recognised by the search.
    const QString number = QStringLiteral("%1").arg(highest + 1, 8, 10, QLatin1Char('0'));
    const QString first_name = number + (qs_format == 0 ? QStringLiteral(".DFQ") : QStringLiteral(".DFD"));
    const QByteArray head = qdas_header_lines(header, table);
    const QByteArray values = qdas_value_lines(header, table);
    const QDir dir(folder);
    if (qs_format == 0) {
        if (!write_file(dir.filePath(first_name), head + values, &out.detail))
            return out;
    } else {
        // Both files share the number; the values are written only after the header file
        // succeeded.
        if (!write_file(dir.filePath(first_name), head, &out.detail) ||
            !write_file(dir.filePath(number + QStringLiteral(".DFX")), values, &out.detail))
            return out;
    }
    out.kind = Outcome::Kind::exported;
    // For a pair, this names the DFD file only.
    out.file_name = first_name;
    return out;
}
