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
// The head is rewritten in place after every batch and synced to the disk
// at most once a second: after a power loss a few batches may be written to
// the database twice, none is lost.
// A line starting with a raw CR (which no row's line holds) was written to
// the database already: rows are marked so when the head file cannot be
// written, so that a restart does not send them again.
//
// Only the rows about to be written are held in memory (read on from the
// file as they go), however long the server stays away; rows the file could
// not take (a full disk) wait in memory behind the file's rows, and go into
// the file once it takes rows again.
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
    // Up to `count` rows from the front, oldest first; fewer when the file
    // cannot be read on.
    std::vector<QStringList> front(size_t count);
    // The first `count` rows were written to the database.
    void remove_front(size_t count);
    size_t size() const;
    // Rows held in memory: the next ones read from the file and those the
    // file could not take.
    size_t rows_in_memory() const;
    QString path() const { return path_; }
    // What went wrong with the files since the last call, one text per kind
    // of failure; a kind is told again only after it worked in between.
    QStringList take_problems();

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
    enum Problem { folder, opening, appending, head, marking, position, reading, problem_kinds };
    struct FileRow {
        QStringList row;
        qint64 line_start = 0; // where its own line begins in the file
        qint64 line_end = 0;   // after its LF
    };

    void load();
    // Reads rows from the file into the front until `count` are there (or
    // the file's rows are all there).
    void read_on(size_t count);
    // Records that the rows up to head_ are written: in the head file, else
    // by a mark on each line of `written` (their starts).
    void store_head(const std::vector<qint64> &written);
    QString write_head_file(qint64 offset); // the error, empty when written
    void empty_files(const std::vector<qint64> &written);
    bool take_memory_rows_into_file();
    bool write_line_at_end(const QByteArray &line);
    void failed(Problem kind, const QString &text);
    void worked(Problem kind) { failing_[kind] = false; }
    QString file_error() const;

    QString path_;
    int fields_;
    mutable QMutex mutex_;
    QFile file_;
    QFile head_file_;           // open while the head is kept
    QElapsedTimer head_synced_; // since the head was last synced to the disk
    qint64 head_ = 0;              // offset of the first queued row's region in the file
    qint64 end_ = 0;               // after the file's last row: where rows are added
    qint64 read_at_ = 0;           // after the last row read into front_
    size_t file_rows_ = 0;         // rows in the file from head_ on (front_ included)
    std::deque<FileRow> front_;    // the file's first rows, read ahead for the worker
    std::deque<QStringList> memory_rows_; // after the file's rows: not in the file
    int unreadable_ = 0;
    bool failing_[problem_kinds] = {};
    QStringList problems_;
};
