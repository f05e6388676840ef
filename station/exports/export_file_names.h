#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Names of the files the exports write without asking.

// A date and time in the station's date-format notation (letters in any
// case): yyyy/yy year, m/mm month (minutes right after h/hh), mmm/mmmm month
// name, d/dd day, ddd/dddd day name, h/hh hour, n/nn minute, s/ss second,
// z/zzz milliseconds, text in '' or "" as it stands. Separators that cannot
// stand in a file name ("/", "\", ":") become "-".
QString format_date_time(const QString &format, const QDateTime &when);

// "<lead>[_<batch>]_<date>": the lead is the scan code, or the part number
// when the scan code is blank; the batch only when it is not blank. Nullopt
// when the lead or the batch is no plain file name (a scanned "..\x" must
// not choose the folder).
std::optional<QString> automatic_export_name(const QString &scan_code, const QString &partno, const QString &batch,
                                             const QString &date_text);

// `folder`/`base` + `extension` when neither it nor a file of the same base
// with one of the `companions` extensions (the PDF beside it) exists; else the
// first free "<base>_2", "<base>_3", ... An automatic export never replaces
// an earlier one.
QString unique_export_path(const QString &folder, const QString &base, const QString &extension,
                           const QStringList &companions = {});

// The PDF beside a written workbook: the same path with ".pdf".
QString pdf_path_beside(const QString &workbook_path);
