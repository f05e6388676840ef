/*
 * Formats and parses times with the locale's long format stripped of its time zone. Both
 * directions build the same format, so text written under one locale can be read back under it.
 */
#include "core/results/grid_time_text.h"

#include <QRegularExpression>

QString grid_time_format(const QLocale &locale)
{
    // "t" to "tttt" name the zone; quoted text stays as it is.
    static const QRegularExpression zone(QStringLiteral("('[^']*')|t+"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    qsizetype from = 0;
    // Quoted text is matched first and copied back, so a t inside quotes survives; "h:mm:ss AP t"
    // becomes "h:mm:ss AP" after trimming.
    for (auto it = zone.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += format.mid(from, m.capturedStart() - from);
        if (m.hasCaptured(1))
            out += m.captured(1);
        from = m.capturedEnd();
    }
    out += format.mid(from);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("HH:mm:ss") : out;
}

QString grid_time_text(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, grid_time_format(locale));
}

QTime grid_time_from_text(const QString &text, const QLocale &locale)
{
    return locale.toTime(text.trimmed(), grid_time_format(locale));
}
