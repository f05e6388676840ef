#include "core/database/database_queue_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

QString head_path(const QString &path) { return path + QStringLiteral(".head"); }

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
            return false;
        } else {
            value += c;
        }
    }
    row << QString::fromUtf8(value);
    return row.size() == fields;
}

enum class LineKind { row, written, unreadable };

// One complete line without its LF.
LineKind classify(QByteArrayView line, int fields, QStringList &row)
{
    if (line.startsWith('\r'))
        return LineKind::written; // marked when the head file could not be written
    return parse_row(line, fields, row) ? LineKind::row : LineKind::unreadable;
}

// Calls visit(line, start, end) for each complete line in [from, to) of
// `file`, in pieces, so that a long file is never read whole; stops when
// visit returns false. False when the file could not be read.
template <class Visit>
bool walk_lines(QFile &file, qint64 from, qint64 to, Visit visit)
{
    constexpr qint64 piece = 64 * 1024;
    qint64 at = from;
    qint64 size = piece;
    while (at < to) {
        if (!file.seek(at))
            return false;
        const QByteArray bytes = file.read(std::min(size, to - at));
        if (bytes.isEmpty())
            return false;
        qsizetype start = 0;
        for (qsizetype lf = bytes.indexOf('\n'); lf >= 0; lf = bytes.indexOf('\n', start)) {
            if (!visit(QByteArrayView(bytes).sliced(start, lf - start), at + start, at + lf + 1))
                return true;
            start = lf + 1;
        }
        if (start == 0) {
            if (at + bytes.size() >= to)
                return true; // a line cut short at the end
            size *= 2;       // a line longer than the piece
            continue;
        }
        at += start;
        size = piece;
    }
    return true;
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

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

DatabaseQueueFile::Parsed DatabaseQueueFile::parse(QByteArrayView bytes, int fields_per_row)
{
    Parsed parsed;
    qsizetype start = 0;
    QStringList row;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            break; // cut short: not a row
        switch (classify(bytes.sliced(start, lf - start), fields_per_row, row)) {
        case LineKind::row:
            parsed.rows.push_back(row);
            parsed.line_ends.push_back(lf + 1);
            break;
        case LineKind::unreadable: ++parsed.unreadable; break;
        case LineKind::written: break;
        }
        start = lf + 1;
        parsed.complete_end = start;
    }
    return parsed;
}

void DatabaseQueueFile::failed(Problem kind, const QString &text)
{
    if (failing_[kind])
        return;
    failing_[kind] = true;
    problems_ << text;
}

QString DatabaseQueueFile::file_error() const { return file_.errorString(); }

QStringList DatabaseQueueFile::take_problems()
{
    QMutexLocker lock(&mutex_);
    return std::exchange(problems_, {});
}

void DatabaseQueueFile::load()
{
    const QString folder_path = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder_path))
        failed(folder, QStringLiteral("cannot create folder %1").arg(native(folder_path)));
    QFile head_file(head_path(path_));
    if (head_file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        head_ = head_file.readAll().trimmed().toLongLong(&ok);
        if (!ok || head_ < 0)
            head_ = 0;
    }
    file_.setFileName(path_);
    // Unbuffered: a write the disk refuses must not linger in a buffer and
    // go out later at another place.
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        failed(opening, QStringLiteral("Cannot open %1 (%2): results that wait for the database are lost if the "
                                       "station closes before they are written.")
                            .arg(native(path_), file_error()));
        return; // rows stay in memory only
    }
    const qint64 file_size = file_.size();
    if (head_ > file_size)
        head_ = 0; // the head does not belong to this file: keep every row
    // Counted, not kept: the rows are read again as they are about to go.
    qint64 keep = head_;
    QStringList row;
    const bool read = walk_lines(file_, head_, file_size, [&](QByteArrayView line, qint64, qint64 end) {
        switch (classify(line, fields_, row)) {
        case LineKind::row:
            ++file_rows_;
            keep = end;
            break;
        case LineKind::unreadable: ++unreadable_; break;
        case LineKind::written: break;
        }
        return true;
    });
    if (!read) {
        // What the file holds is not known: it stays as it is for a later
        // start, and this run keeps its rows in memory.
        failed(reading, QStringLiteral("Cannot read %1 (%2): the results in it wait there until it can be read.")
                            .arg(native(path_), file_error()));
        file_.close();
        file_rows_ = 0;
        return;
    }
    read_at_ = head_;
    // Unreadable lines count with the row after them, so removing it skips
    // them; lines after the last row go: new rows start a line of their own.
    end_ = keep;
    if (file_rows_ == 0) {
        end_ = file_size;
        empty_files({});
        return;
    }
    if (file_size != keep && !file_.resize(keep))
        failed(position, QStringLiteral("Cannot shorten %1 (%2).").arg(native(path_), file_error()));
}

void DatabaseQueueFile::read_on(size_t count)
{
    if (front_.size() >= count || front_.size() >= file_rows_ || !file_.isOpen())
        return;
    QStringList row;
    const bool read = walk_lines(file_, read_at_, end_, [&](QByteArrayView line, qint64 start, qint64 end) {
        read_at_ = end;
        if (classify(line, fields_, row) != LineKind::row)
            return true;
        front_.push_back({row, start, end});
        return front_.size() < count && front_.size() < file_rows_;
    });
    if (!read) {
        failed(reading, QStringLiteral("Cannot read %1 (%2): the results in it wait there until it can be read.")
                            .arg(native(path_), file_error()));
        return;
    }
    worked(reading);
    if (read_at_ >= end_ && front_.size() < file_rows_)
        file_rows_ = front_.size(); // changed from outside: the file holds no more
}

bool DatabaseQueueFile::write_line_at_end(const QByteArray &line)
{
    if (!file_.seek(end_)) {
        failed(position, QStringLiteral("Cannot move within %1 (%2).").arg(native(path_), file_error()));
        return false;
    }
    if (file_.write(line) != line.size()) {
        failed(appending, QStringLiteral("Cannot add to %1 (%2): results that wait for the database are kept in "
                                         "memory only, and lost if the station closes before they are written.")
                              .arg(native(path_), file_error()));
        // What part of the line got in goes; where it cannot, the next row
        // is written over it, and at the next start it is a line cut short.
        file_.resize(end_);
        return false;
    }
    worked(position);
    worked(appending);
    end_ += line.size();
    ++file_rows_;
    return true;
}

bool DatabaseQueueFile::take_memory_rows_into_file()
{
    while (!memory_rows_.empty()) {
        if (!write_line_at_end(format_line(memory_rows_.front())))
            return false;
        memory_rows_.pop_front();
    }
    return true;
}

bool DatabaseQueueFile::append(const QStringList &row)
{
    QMutexLocker lock(&mutex_);
    // Rows the file could not take go in first: the order stays.
    if (file_.isOpen() && take_memory_rows_into_file() && write_line_at_end(format_line(row)))
        return true;
    memory_rows_.push_back(row);
    return false;
}

std::vector<QStringList> DatabaseQueueFile::front(size_t count)
{
    QMutexLocker lock(&mutex_);
    read_on(count);
    std::vector<QStringList> out;
    for (size_t i = 0; i < count && i < front_.size(); ++i)
        out.push_back(front_[i].row);
    if (front_.size() == file_rows_) {
        for (size_t i = 0; out.size() < count && i < memory_rows_.size(); ++i)
            out.push_back(memory_rows_[i]);
    }
    return out;
}

void DatabaseQueueFile::remove_front(size_t count)
{
    QMutexLocker lock(&mutex_);
    std::vector<qint64> written; // line starts of the file's rows that leave
    for (size_t i = 0; i < count; ++i) {
        if (file_rows_ > 0) {
            read_on(1);
            if (front_.empty())
                break; // not readable now: the rows behind it wait with it
            written.push_back(front_.front().line_start);
            head_ = front_.front().line_end;
            front_.pop_front();
            --file_rows_;
        } else if (!memory_rows_.empty()) {
            memory_rows_.pop_front();
        } else {
            break;
        }
    }
    if (!file_.isOpen())
        return;
    if (file_rows_ == 0 && memory_rows_.empty()) {
        if (end_ > 0)
            empty_files(written);
    } else if (!written.empty()) {
        store_head(written);
    }
}

void DatabaseQueueFile::empty_files(const std::vector<qint64> &written)
{
    if (!file_.resize(0)) {
        // The written rows stay in the file: they must be known as written.
        failed(position, QStringLiteral("Cannot shorten %1 (%2).").arg(native(path_), file_error()));
        head_ = read_at_ = end_;
        store_head(written);
        return;
    }
    head_ = end_ = read_at_ = 0;
    // A head left behind would skip the rows added from now on at the next
    // start; what is not a file is never read as one.
    const QString head_file = head_path(path_);
    head_file_.close();
    if (QFile::remove(head_file) || !QFileInfo(head_file).isFile()) {
        worked(head);
        return;
    }
    const QString error = write_head_file(0);
    if (error.isEmpty())
        worked(head);
    else
        failed(head, QStringLiteral("Cannot write %1 (%2).").arg(native(head_file), error));
}

void DatabaseQueueFile::store_head(const std::vector<qint64> &written)
{
    const QString error = write_head_file(head_);
    if (error.isEmpty()) {
        worked(head);
        return;
    }
    failed(head, QStringLiteral("Cannot write %1 (%2): the results written to the database are marked in the queue "
                                "file instead.")
                     .arg(native(head_path(path_)), error));
    // A raw CR in place of each row's first byte: no new space is needed,
    // so this works on a full disk and in a folder that takes no new files.
    bool marked = true;
    for (const qint64 at : written)
        marked = file_.seek(at) && file_.write("\r", 1) == 1 && marked;
    if (!marked)
        failed(marking, QStringLiteral("Cannot mark the written results in %1 (%2): results already in the database "
                                       "may be written again after a restart.")
                            .arg(native(path_), file_error()));
    else
        worked(marking);
}

QString DatabaseQueueFile::write_head_file(qint64 offset)
{
    // Rewritten in place after every batch: one write of fixed width (leading
    // zeros read as the same offset), whole after a crash of the program, and
    // possible in a folder that takes no new file. Synced to the disk at most
    // once a second: after a power loss a few batches may be written to the
    // database twice, none is lost.
    const QByteArray text = QByteArray::number(offset).rightJustified(20, '0') + '\n';
    if (!head_file_.isOpen()) {
        head_file_.setFileName(head_path(path_));
        if (!head_file_.open(QIODevice::ReadWrite))
            return head_file_.errorString();
        head_synced_.invalidate();
    }
    if (!head_file_.seek(0) || head_file_.write(text) != text.size() || !head_file_.flush() ||
        (head_file_.size() > text.size() && !head_file_.resize(text.size()))) {
        const QString error = head_file_.errorString();
        head_file_.close();
        return error;
    }
    if (!head_synced_.isValid() || head_synced_.elapsed() >= 1000) {
        if (::fdatasync(head_file_.handle()) != 0) {
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            head_file_.close();
            return error;
        }
        head_synced_.start();
    }
    return {};
}

size_t DatabaseQueueFile::size() const
{
    QMutexLocker lock(&mutex_);
    return file_rows_ + memory_rows_.size();
}

size_t DatabaseQueueFile::rows_in_memory() const
{
    QMutexLocker lock(&mutex_);
    return front_.size() + memory_rows_.size();
}
