/*
 * Appends results as semicolon-separated lines to a text file named after the day, the sensor and,
 * if set, the scan code. append gets the name from file_name and the bytes from format_line, both
 * from the same moment, so a line's date matches its file. The set of failed paths lets it tell a
 * first failure from a repeated one.
 */
#include "core/results/result_text_file.h"

#include "core/platform/plain_file_name.h"
#include "core/platform/windows1252.h"

#include <QDir>
#include <QFile>

namespace {

bool holds_path_characters(const QString &s)
{
    return s.contains('\\') || s.contains('/') || s.contains(':');
}

QByteArray to_8bit(const QString &s) { return to_windows1252(s); }

} // namespace

std::optional<QString> ResultTextFile::file_name(const Settings &s, const QString &scan_code, const QString &serial,
                                                 const QDate &day)
{
    QString prefix;
    if (s.start_with_scan_code)
        prefix = scan_code.trimmed() + "_";
    const QString sensor = serial.trimmed();
    // Checked on the parts before they are joined; a colon is refused along with both kinds of
    // slash.
    if (holds_path_characters(prefix) || holds_path_characters(sensor))
        return std::nullopt;
    // Scan code "A1" and serial "77" on 5 March 2024 give "A1_77_2024-03-05.txt".
    const QString name = prefix + sensor + "_" + day.toString(QStringLiteral("yyyy-MM-dd")) + ".txt";
    // Scan code and serial number come from outside: the name they make must
    // stay a plain file name inside the folder.
    if (!is_plain_file_name(name))
        return std::nullopt;
    return name;
}

QByteArray ResultTextFile::format_line(const QDateTime &written, const ResultRow &row, const QString &unit_string,
                                       const QString &comment)
{
    // The width is a minimum: a longer text is not cut and makes its field wider, so readers
    // should split at the semicolons.
    auto right = [](const QString &t, int width) { return to_8bit(t.rightJustified(width, ' ')); };
    // A ";" in the comment would shift every later field; it is written as ",".
    QString safe_comment = comment;
    safe_comment.replace(';', ',');
    QByteArray line;
    line += to_8bit(written.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss"))) + ";";
    line += right(row[3], 20) + ";";
    line += right(row[4], 20) + ";";
    line += right(row[5], 20) + ";";
    line += right(unit_string, 8) + ";";
    line += right(row[7], 20) + ";";
    // An unreadable code is written as -1, never as 0 (OK).
    line += right(QString::number(read_result_code(row[9]).value_or(-1)), 5) + ";";
    line += to_8bit(safe_comment.leftJustified(40, ' ')) + ";";
    // Columns 10 to 19 are written without padding, and the last has no semicolon after it.
    for (int column = 10; column <= 19; ++column)
        line += to_8bit(row[size_t(column)]) + (column < 19 ? ";" : "");
    line += "\r\n";
    return line;
}

ResultTextFile::Outcome ResultTextFile::append(const Settings &s, const QString &scan_code, const QString &serial,
                                               const QDateTime &now, const ResultRow &row,
                                               const QString &unit_string, const QString &comment)
{
    const auto name = file_name(s, scan_code, serial, now.date());
    if (!name)
        return Outcome::skipped;
    const QString path = QDir(s.folder).filePath(*name);
    QFile f(path);
    const QByteArray line = format_line(now, row, unit_string, comment);
    // The folder is not created here, so a missing one counts as a failure, as does a short write.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(line) == line.size() && f.flush()) {
        // Forgetting the path after a success means a later failure of the same file is reported
        // afresh.
        failed_files_.remove(path);
        return Outcome::written;
    }
    if (failed_files_.contains(path))
        return Outcome::failed_again;
    failed_files_.insert(path);
    return Outcome::failed;
}
