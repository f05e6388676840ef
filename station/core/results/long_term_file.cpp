/*
 * Keeps raw result frames in one text file per scan code, appends new ones, reads them back and
 * edits them by time stamp. The path comes from path_for, whose empty answer stops an operation
 * before it touches a file. Storing only appends a line, while deleting and invalidating datasets
 * share rewrite, which builds the whole file anew. Reading copes with lines that carry a valid
 * flag, lines without one and lines with a written date. The object holds only the folder, so each
 * call works from the file as it is on disk.
 */
#include "core/results/long_term_file.h"
#include "core/platform/text_lines.h"

#include "core/platform/plain_file_name.h"
#include "core/results/datetime_stamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

// Lines of the oldest form begin with "yyyy-m-d h:m:s" in their first 20
// characters: their 17th and 19th characters are not blanks.
bool is_date_form(const QByteArray &line)
{
    // In the hex forms one of these two places is blank. With a flag the 16 digits fill indexes 2
    // to 17 and a blank follows at 18; without one they fill 0 to 15 and the blank is at 16. The
    // size test keeps index 18 inside the line.
    return line.size() > 18 && line[16] != ' ' && line[18] != ' ';
}

std::optional<QDateTime> read_date_form(const QByteArray &first20)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})\s*$)"));
    const auto m = re.match(QString::fromLatin1(first20));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only digit counts, so a text such as 2021-13-40 25:00:00 gets this far
    // and is turned down here.
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

QList<QByteArray> read_lines(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    return split_text_lines(f.readAll());
}

} // namespace

QString LongTermResultFile::machine_results_folder()
{
    // Only the parent folder is tested; the results folder below it may not exist yet and is made
    // by path_for.
    const QFileInfo machine(QStringLiteral("/var/lib/brisvane"));
    if (machine.isDir() && machine.isWritable())
        return machine.filePath() + QStringLiteral("/results");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brisvane/results");
}

QString LongTermResultFile::path_for(const QString &scan_code) const
{
    if (!is_plain_file_name(scan_code))
        return {};
    // Runs for lookups and deletions too. The outcome is not checked here, so store_result_dataset
    // tests for the folder itself to give a precise error.
    QDir().mkpath(folder_);
    return QDir(folder_).filePath(scan_code);
}

bool LongTermResultFile::store_result_dataset(const QString &scan_code, const QByteArray &frame, double stamp,
                                              bool valid, QString *error) const
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString path = path_for(scan_code);
    if (path.isEmpty())
        return fail(QStringLiteral("%1 is no file name").arg(scan_code));
    if (!QFileInfo(folder_).isDir())
        return fail(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(folder_)));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    // The flag is at index 0, the stamp starts at 2 and the frame at 19. restore_result_datasets
    // and rewrite cut lines at these places, so a change of layout must be made in all three.
    const QByteArray line = (valid ? "1 " : "0 ") + get_hex_datetime(stamp).toLatin1() + " " + frame + "\r\n";
    // Written bytes may sit in a buffer, and a full disk can show up only when they leave it;
    // hence the checks after write, flush and close.
    if (f.write(line) != line.size() || !f.flush())
        return fail(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    f.close();
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    return true;
}

std::vector<LongTermResultFile::StoredResult> LongTermResultFile::restore_result_datasets(const QString &scan_code) const
{
    std::vector<StoredResult> results;
    const QString path = path_for(scan_code);
    if (path.isEmpty() || !QFile::exists(path))
        return results;
    bool ok = false;
    for (const QByteArray &line : read_lines(path, &ok)) {
        StoredResult r;
        QByteArray rest = line;
        // A blank in second place marks a flagged line. A line without a flag keeps the default of
        // StoredResult and counts as valid.
        if (line.size() > 1 && line[1] == ' ') {
            r.valid = line[0] == '1';
            rest = line.mid(2);
        }
        // Index 16 is read next and must exist. A line that is too short is skipped, and the
        // others still come back.
        if (rest.size() < 17)
            continue;
        if (rest[16] != ' ') {
            const auto when = read_date_form(rest.left(20));
            if (!when)
                continue;
            r.date_time = to_date_time_value(*when);
            r.frame = rest.mid(20);
        } else {
            const auto stamp = get_double_datetime_from_hex(QString::fromLatin1(rest.left(16)));
            if (!stamp || !is_date_time_value(*stamp))
                continue; // no time of a result: the line is damaged
            r.date_time = *stamp;
            r.frame = rest.mid(17);
        }
        results.push_back(r);
    }
    return results;
}

bool LongTermResultFile::delete_result_file(const QString &scan_code) const
{
    const QString path = path_for(scan_code);
    // True only when the file was there and has been removed; a missing file gives false.
    return !path.isEmpty() && QFile::exists(path) && QFile::remove(path);
}

bool LongTermResultFile::delete_result_dataset(const QString &scan_code, double stamp) const
{
    return rewrite(scan_code, {stamp}, Rewrite::remove);
}

bool LongTermResultFile::invalidate_result_dataset(const QString &scan_code, double stamp) const
{
    return rewrite(scan_code, {stamp}, Rewrite::invalidate);
}

bool LongTermResultFile::delete_result_datasets(const QString &scan_code, const QList<double> &stamps) const
{
    return rewrite(scan_code, stamps, Rewrite::remove);
}

bool LongTermResultFile::invalidate_result_datasets(const QString &scan_code, const QList<double> &stamps) const
{
    return rewrite(scan_code, stamps, Rewrite::invalidate);
}

bool LongTermResultFile::rewrite(const QString &scan_code, const QList<double> &stamps, Rewrite how) const
{
    const QString path = path_for(scan_code);
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    bool ok = false;
    const QList<QByteArray> lines = read_lines(path, &ok);
    // A file that cannot be opened gives an empty list; going on would replace its contents with
    // nothing.
    if (!ok)
        return false;
    // Stamps are equal when their bits are: compare the 64-bit patterns.
    QSet<qint64> wanted;
    for (double stamp : stamps)
        wanted.insert(get_int_datetime(stamp));

    // Written to a temporary file beside the target and renamed over it, so a
    // crash leaves either the old or the new file whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &line : lines) {
        QByteArray written = line;
        // Lines in the date form are copied unchanged whatever stamps are asked for, and so are
        // lines whose stamp does not decode.
        if (!is_date_form(line)) {
            const bool flagged = line.size() > 1 && line[1] == ' ';
            const QByteArray rest = flagged ? line.mid(2) : line;
            const auto stamp =
                rest.size() >= 16 ? get_double_datetime_from_hex(QString::fromLatin1(rest.left(16))) : std::nullopt;
            if (stamp) {
                const bool match = wanted.contains(get_int_datetime(*stamp));
                if (how == Rewrite::remove) {
                    if (match)
                        continue;
                } else if (match) {
                    written = "0 " + rest;
                } else if (!flagged) {
                    // While invalidating, an unflagged line that does not match gets the flag 1,
                    // which reads back the same as no flag. A removing pass leaves the lines it
                    // keeps as they were.
                    written = "1 " + rest;
                }
            }
        }
        out.write(written + "\r\n");
    }
    // QSaveFile remembers a failed write and then refuses to commit, leaving the old file in
    // place, so the writes above need no check of their own. True means the file was replaced, not
    // that a stamp matched.
    return out.commit();
}
