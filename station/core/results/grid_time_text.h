#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

// The results grid's time column: the time of day in the locale's long time
// format (the operator's), without the time zone that format may end in: a
// zone is no part of a time of day, and an abbreviation such as "CET" does
// not read back. The results export reads the column with the same format.
QString grid_time_format(const QLocale &locale = QLocale());
QString grid_time_text(const QTime &time, const QLocale &locale = QLocale());
// An invalid time when the text is not a time of day in that format.
QTime grid_time_from_text(const QString &text, const QLocale &locale = QLocale());
