/*
 * Builds names for export files: a date text from a format, a base name from scan code or part
 * number, batch and date, and a path that is still free. The date text is passed in as the last
 * part of the automatic name, and that name can serve as the base for the free path. The functions
 * keep no state between calls and create no files; only the search for a free path looks at the
 * disk.
 */
#include "exports/export_file_names.h"

#include "core/platform/plain_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// Counts equal letters from position i regardless of case, so "Mmm" is a run of 3. The index must
// lie inside the string.
int run_length(const QString &f, int i)
{
    const QChar c = f[i].toLower();
    int n = 1;
    while (i + n < f.size() && f[i + n].toLower() == c)
        ++n;
    return n;
}

// The width is a minimum: 7 at width 2 gives "07", while a longer number keeps all its digits.
QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

} // namespace

// Walks the format run by run, the run's length choosing the form. For 5 March 2024, 14:07,
// "yyyy-mm-dd hh:mm" gives "2024-03-05 14-07": the first "mm" is the month, the second follows an
// hour and is the minute. Names come from the C locale, so they are English whatever the system
// language.
QString format_date_time(const QString &format, const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const QLocale c = QLocale::c();
    QString out;
    bool after_hour = false; // "mm" right after an hour means minutes
    for (int i = 0; i < format.size();) {
        const QChar ch = format[i];
        const QChar lower = ch.toLower();
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const int end = format.indexOf(ch, i + 1);
            // A quote without its partner takes the rest of the format as literal text.
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const int n = run_length(format, i);
        if (lower == QLatin1Char('y')) {
            out += n <= 2 ? padded(d.year() % 100, 2) : padded(d.year(), 4);
        } else if (lower == QLatin1Char('m')) {
            if (after_hour && n <= 2)
                out += n == 1 ? QString::number(t.minute()) : padded(t.minute(), 2);
            else if (n >= 4)
                out += c.monthName(d.month());
            else if (n == 3)
                out += c.monthName(d.month(), QLocale::ShortFormat);
            else
                out += n == 1 ? QString::number(d.month()) : padded(d.month(), 2);
        } else if (lower == QLatin1Char('d')) {
            if (n >= 4)
                out += c.dayName(d.dayOfWeek());
            else if (n == 3)
                out += c.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 1 ? QString::number(d.day()) : padded(d.day(), 2);
        } else if (lower == QLatin1Char('h')) {
            out += n == 1 ? QString::number(t.hour()) : padded(t.hour(), 2);
        } else if (lower == QLatin1Char('n')) {
            out += n == 1 ? QString::number(t.minute()) : padded(t.minute(), 2);
        } else if (lower == QLatin1Char('s')) {
            out += n == 1 ? QString::number(t.second()) : padded(t.second(), 2);
        } else if (lower == QLatin1Char('z')) {
            out += n >= 3 ? padded(t.msec(), 3) : QString::number(t.msec());
        } else if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':')) {
            out += QString(n, QLatin1Char('-'));
        } else {
            out += format.mid(i, n);
        }
        // Only letters change the flag, so it survives the ":" in "hh:mm"; the minutes themselves
        // clear it, and a later "mm" is a month again.
        if (lower.isLetter())
            after_hour = lower == QLatin1Char('h');
        i += n;
    }
    return out;
}

// With a blank scan code, part number "P1", batch " B7 " and date "2024", the result is
// "P1_B7_2024". A blank lead is allowed and leaves a name starting with "_".
std::optional<QString> automatic_export_name(const QString &scan_code, const QString &partno, const QString &batch,
                                             const QString &date_text)
{
    const QString lead = scan_code.trimmed().isEmpty() ? partno.trimmed() : scan_code.trimmed();
    if (!lead.isEmpty() && !is_plain_file_name(lead))
        return std::nullopt;
    QString name = lead;
    if (!batch.trimmed().isEmpty()) {
        if (!is_plain_file_name(batch.trimmed()))
            return std::nullopt;
        name += QLatin1Char('_') + batch.trimmed();
    }
    name += QLatin1Char('_') + date_text;
    // The joined name is tested as well, because date_text has not been checked before this point.
    if (!is_plain_file_name(name))
        return std::nullopt;
    return name;
}

QString unique_export_path(const QString &folder, const QString &base, const QString &extension,
                           const QStringList &companions)
{
    // Extensions are appended as they are, so they must bring their own dot. If only "P1.pdf"
    // exists and ".pdf" is a companion, "P1" already counts as taken and the result is "P1_2" plus
    // the extension.
    const QDir dir(folder);
    const auto taken = [&](const QString &stem) {
        if (QFileInfo::exists(dir.filePath(stem + extension)))
            return true;
        for (const QString &other : companions)
            if (QFileInfo::exists(dir.filePath(stem + other)))
                return true;
        return false;
    };
    QString stem = base;
    for (int n = 2; taken(stem); ++n)
        stem = base + QLatin1Char('_') + QString::number(n);
    return dir.filePath(stem + extension);
}

QString pdf_path_beside(const QString &workbook_path)
{
    const QFileInfo info(workbook_path);
    // Only the last suffix is replaced: "a.b.xlsx" becomes "a.b.pdf".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".pdf"));
}
