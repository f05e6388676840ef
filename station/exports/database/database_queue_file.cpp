/*
 * Keeps a first-in, first-out queue of rows in memory and mirrors it in a text file, so that the
 * rows survive a restart. New rows are appended to the file; removed ones stay there, and a second
 * file ending in ".head" holds the byte offset of the first row still queued. The constructor
 * loads both files. rows_ and line_sizes_ run in parallel, one entry per row, and the public
 * methods change or read them under mutex_.
 */
#include "exports/database/database_queue_file.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString head_path(const QString &path) { return path + QStringLiteral(".head"); }

// Leaves no raw TAB, LF or CR in a value, so parse can split at those bytes. Working on single
// bytes is sound because UTF-8 uses only bytes from 0x80 up inside longer characters.
QByteArray escaped(const QString &value)
{
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// One line without its LF; false when it is not a row of `fields` values.
bool parse_row(QByteArrayView line, int fields, QStringList &row)
{
    row.clear();
    QByteArray value;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            row << QString::fromUtf8(value);
            value.clear();
        } else if (c == '\\') {
            // A backslash must be followed by a known letter; one at the end of the line makes the
            // row unreadable.
            if (++i >= line.size())
                return false;
            switch (line[i]) {
            case '\\': value += '\\'; break;
            case 't': value += '\t'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            default: return false;
            }
        } else if (c == '\r') {
            // escaped() writes CR as a backslash and "r", so a bare CR cannot come from
            // format_line.
            return false;
        } else {
            value += c;
        }
    }
    // The last value has no TAB after it, so it is added here; an empty line therefore counts as
    // one empty field.
    row << QString::fromUtf8(value);
    return row.size() == fields;
}

} // namespace

DatabaseQueueFile::DatabaseQueueFile(QString path, int fields_per_row) : path_(std::move(path)), fields_(fields_per_row)
{
    load();
}

QByteArray DatabaseQueueFile::format_line(const QStringList &row)
{
    QByteArray line;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += escaped(row[i]);
    }
    line += '\n';
    return line;
}

// Skips an unreadable line and goes on with the next. The entries in line_ends lie just past each
// row's LF and count from the start of `bytes`, not of the file.
DatabaseQueueFile::Parsed DatabaseQueueFile::parse(QByteArrayView bytes, int fields_per_row)
{
    Parsed parsed;
    qsizetype start = 0;
    QStringList row;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            break; // cut short: not a row
        if (parse_row(bytes.sliced(start, lf - start), fields_per_row, row)) {
            parsed.rows.push_back(row);
            parsed.line_ends.push_back(lf + 1);
        } else {
            ++parsed.unreadable;
        }
        start = lf + 1;
        parsed.complete_end = start;
    }
    return parsed;
}

// Runs in the constructor, before another thread can use the object, and so takes no lock.
void DatabaseQueueFile::load()
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile head(head_path(path_));
    if (head.open(QIODevice::ReadOnly)) {
        bool ok = false;
        head_ = head.readAll().trimmed().toLongLong(&ok);
        if (!ok || head_ < 0)
            head_ = 0;
    }
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadWrite))
        return; // rows stay in memory only
    const qint64 file_size = file_.size();
    if (head_ > file_size)
        head_ = 0; // the head does not belong to this file: keep every row
    file_.seek(head_);
    const QByteArray bytes = file_.readAll();
    const Parsed parsed = parse(bytes, fields_);
    unreadable_ = parsed.unreadable;
    qint64 previous = 0;
    for (size_t i = 0; i < parsed.rows.size(); ++i) {
        rows_.push_back(parsed.rows[i]);
        // The difference between line ends is the row's size: ends 25 and 60 give 25 and 35.
        // Starting from the previous good row takes in the bytes of unreadable lines between them.
        line_sizes_.push_back(parsed.line_ends[i] - previous);
        previous = parsed.line_ends[i];
    }
    // Unreadable lines count with the row after them, so removing it skips
    // them; lines after the last row go: new rows start a line of their own.
    const qint64 keep = rows_.empty() ? 0 : head_ + parsed.line_ends.back();
    if (rows_.empty()) {
        head_ = 0;
        QFile::remove(head_path(path_));
    }
    // Cuts off a last line without LF, which the next append would otherwise run into.
    file_.resize(keep);
    file_.seek(keep);
}

bool DatabaseQueueFile::append(const QStringList &row)
{
    QMutexLocker lock(&mutex_);
    const QByteArray line = format_line(row);
    // The row is queued even when it cannot be stored; false then means that it lives in memory
    // only.
    rows_.push_back(row);
    bool stored = false;
    if (file_.isOpen()) {
        const qint64 at = file_.size();
        file_.seek(at);
        stored = file_.write(line) == line.size() && file_.flush();
        // Removes a partly written line, so that the next row does not continue it.
        if (!stored)
            file_.resize(at);
    }
    // A row that is not in the file has size 0, so removing it leaves the head offset where it is.
    line_sizes_.push_back(stored ? line.size() : 0);
    return stored;
}

// Copies rows without removing them. A caller handles them and then passes their number to
// remove_front; rows appended meanwhile go to the back and do not disturb this.
std::vector<QStringList> DatabaseQueueFile::front(size_t count) const
{
    QMutexLocker lock(&mutex_);
    std::vector<QStringList> out;
    for (size_t i = 0; i < count && i < rows_.size(); ++i)
        out.push_back(rows_[i]);
    return out;
}

void DatabaseQueueFile::remove_front(size_t count)
{
    QMutexLocker lock(&mutex_);
    for (size_t i = 0; i < count && !rows_.empty(); ++i) {
        rows_.pop_front();
        head_ += line_sizes_.front();
        line_sizes_.pop_front();
    }
    if (rows_.empty()) {
        head_ = 0;
        // The file is emptied before its head is deleted: a stop in between leaves an offset past
        // the end, which load resets to 0.
        if (file_.isOpen())
            file_.resize(0);
        // Closing makes the next write_head open a new file instead of writing to the deleted one.
        head_file_.close();
        QFile::remove(head_path(path_));
        return;
    }
    write_head();
}

// Takes no lock itself; remove_front calls it with mutex_ held.
bool DatabaseQueueFile::write_head()
{
    // Fixed width, so that each write replaces the whole number (leading
    // zeros read as the same offset).
    const QByteArray text = QByteArray::number(head_).rightJustified(20, '0') + '\n';
    if (!head_file_.isOpen()) {
        head_file_.setFileName(head_path(path_));
        if (!head_file_.open(QIODevice::ReadWrite))
            return false;
        // Makes the first write after opening sync at once.
        head_synced_.invalidate();
    }
    if (!head_file_.seek(0) || head_file_.write(text) != text.size() || !head_file_.flush()) {
        head_file_.close();
        return false;
    }
    if (head_file_.size() > text.size())
        head_file_.resize(text.size()); // a shorter head of an older version
    // Syncs at most once a second, so most removals need not wait for the disk. After a power loss
    // the stored offset may be older, and rows already removed can come back.
    if (!head_synced_.isValid() || head_synced_.elapsed() >= 1000) {
        if (::fdatasync(head_file_.handle()) != 0)
            return false;
        head_synced_.start();
    }
    return true;
}

size_t DatabaseQueueFile::size() const
{
    QMutexLocker lock(&mutex_);
    return rows_.size();
}
