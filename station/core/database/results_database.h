#pragma once

#include "core/results/database_results.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class DatabaseQueueFile;
class OdbcStatement;
class QThread;
class QSqlDatabase;

// The results database writer: every result from the sensor becomes one row
// of table `results`, reached through ODBC (QtSql's QODBC driver).
//
// Rows never wait for the server on the caller's thread: add_result puts the
// row into a local queue file and a worker thread with its own connection
// writes the queue, in order, whenever the server answers. While it does not,
// the rows stay queued (also over a restart of the station) and the worker
// tries again every `retry_interval`.
//
// The settings dialog uses init and test_connection the same way, without a
// queue.
class Tform_database : public QObject {
    Q_OBJECT
public:
    explicit Tform_database(QObject *parent = nullptr);
    ~Tform_database() override; // stops the worker; queued rows stay in the file

    // Builds the connection string of database type 0 (MySQL) or 1 (SQL
    // Server) from the settings; any other type gives an empty string, with
    // which every open fails. Takes effect for the next row.
    void init(int type, const QString &server, int port, const QString &database_name, const QString &username,
              const QString &password);
    QString connection_string() const;
    QString username;
    QString password;

    // Opens a connection, runs "select 1;", closes it: true when all of it
    // worked, else false and the driver's reason in `reason`. Blocks for at
    // most the login time-out.
    bool test_connection(QString *reason = nullptr);
    // The same on a thread of its own; `done` runs on this object's thread
    // while `context` lives. The thread is joined by the next test and by
    // the destructor (at most the login time-out).
    void test_connection_later(QObject *context, std::function<void(bool works, const QString &reason)> done);
    void test_connection_later(QObject *context, std::function<void(bool works)> done);

    // Queues the row of one result and wakes the worker. The queue file is
    // opened on first use (queue_path, else default_queue_path()).
    void add_result(const database_results_type &record);
    // Opens the queue file (rows left by an earlier run are written as soon
    // as the server answers) and starts the worker.
    void open_queue();
    int waiting_rows() const;
    // The database switched off in the settings: nothing is written, tried
    // or told; queued rows stay (and new ones may still be queued) and are
    // written once it is switched on again. On at construction.
    void set_writing(bool on);
    bool writing() const;
    // Tries that failed since the start, told or not (write_failed tells
    // only the first of a run of failures).
    int failed_tries() const { return failed_tries_; }
    QString queue_path;
    static QString default_queue_path();
    // Rows the server refused, in the queue file's line form, beside it.
    QString refused_rows_path() const;

    // Time-outs of each connection, and the pause before another try.
    int login_timeout_seconds = 3;
    int query_timeout_seconds = 10;
    std::chrono::milliseconds retry_interval{5000};
    // How long the connection stays open while no result comes.
    std::chrono::milliseconds idle_connection_kept{60000};
    // Rows written in one transaction while the queue is long.
    int batch_rows = 200;

    // Stops the worker after the rows it is writing.
    void stop();

signals:
    // From the worker thread (queued to receivers on other threads).
    void waiting_rows_changed(int count);
    // The server did not take a row: after the last success, once.
    void write_failed(const QString &error);
    // Rows are written again after a failure.
    void write_resumed();
    // The server refused a row's values (a scan code too long for its
    // column, say): it went to `refused_rows_path()` so that the rows after
    // it are written.
    void row_refused(const QString &error, const QString &file);
    // The queue file failed (a full disk, a folder that takes no file): once
    // per kind of failure until it works again. The rows are still queued.
    void queue_failed(const QString &error);

private:
    void run_worker();
    void report_queue_problems();
    struct WriteOutcome {
        size_t count = 0;        // rows tried (the whole batch is written, or none)
        QString error;           // empty when written
        bool values_refused = false;
    };
    WriteOutcome write_rows(QSqlDatabase db, OdbcStatement &insert, size_t at_most);
    bool set_aside_front_row(const QString &error); // false: the row stays queued
    QString connect_options() const;
    // The connection string with the driver's own time limits.
    QString opening_string(int read_write_seconds) const;

    std::unique_ptr<DatabaseQueueFile> queue_;
    void join_connection_test();

    QThread *worker_ = nullptr;
    QThread *connection_test_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool work_ = false;
    bool writing_ = true;
    QString connection_string_;
    int type_ = 0;
    quint64 generation_ = 0;
    std::atomic<int> failed_tries_{0};
};
