#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

// Rows for the results database that are not written yet, kept in a local
// file so that none is lost while the server does not answer, nor when the
// station closes meanwhile. Rows leave in the order they came.
//
// The file holds one row per line (UTF-8, LF): the values separated by TAB,
// with "\\", "\t", "\n" and "\r" escaped by a backslash. A second file beside
// it ("<file>.head") holds the byte offset of the first row not yet written;
// both go once the queue is empty. A line cut short by a crash is dropped.
// The head is rewritten in place after every batch (one write of fixed
// length, whole after a crash of the program) and synced to the disk at
// most once a second: after a power loss a few batches may be written to the
// database twice, none is lost.
//
// Thread-safe: the window appends, the database worker takes rows off.
class DatabaseQueueFile {
public:
    explicit DatabaseQueueFile(QString path, int fields_per_row);

    // Rows found when the file was opened that could not be read (skipped).
    int unreadable_rows() const { return unreadable_; }

    // Adds a row at the end; false when the file could not take it (the row
    // is still queued in memory, so it is written to the database all the same).
    bool append(const QStringList &row);
    // Up to `count` rows from the front, oldest first.
    std::vector<QStringList> front(size_t count) const;
    // The first `count` rows were written to the database.
    void remove_front(size_t count);
    size_t size() const;
    QString path() const { return path_; }

    // The line form of one row (with its LF) and back.
    static QByteArray format_line(const QStringList &row);
    struct Parsed {
        std::vector<QStringList> rows;
        std::vector<qint64> line_ends; // byte offset after each row's line, from the start of `bytes`
        qint64 complete_end = 0;       // end of the last complete line
        int unreadable = 0;
    };
    static Parsed parse(QByteArrayView bytes, int fields_per_row);

private:
    void load();
    bool write_head();

    QString path_;
    int fields_;
    mutable QMutex mutex_;
    QFile file_;
    QFile head_file_;                  // open while the head is kept
    QElapsedTimer head_synced_;        // since the head was last synced to the disk
    qint64 head_ = 0;                  // offset of the first queued row in the file
    std::deque<QStringList> rows_;
    std::deque<qint64> line_sizes_;    // bytes of each queued row in the file (0: not in the file)
    int unreadable_ = 0;
};
