#include "core/database/results_database.h"

#include "core/database/database_queue_file.h"
#include "core/database/database_texts.h"
#include "core/database/odbc_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <atomic>

namespace {

// One named QSqlDatabase connection, removed when it goes out of scope. A
// connection belongs to the thread that made it.
class ScopedConnection {
public:
    ScopedConnection(const QString &connection_string, const QString &options)
        : name_(QStringLiteral("brisvane_db_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db.setDatabaseName(connection_string);
        db.setConnectOptions(options);
    }
    ~ScopedConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    // The user name and password are in the connection string: passing them
    // again here would add a second, unquoted copy.
    bool open()
    {
        QSqlDatabase d = db();
        return d.open();
    }

private:
    QString name_;
};

QString error_text(const QSqlError &e)
{
    const QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("no connection") : text;
}

} // namespace

Tform_database::Tform_database(QObject *parent) : QObject(parent) {}

Tform_database::~Tform_database()
{
    stop();
    join_connection_test();
}

void Tform_database::init(int type, const QString &server, int port, const QString &database_name,
                          const QString &username_, const QString &password_)
{
    username = username_;
    password = password_;
    const QString text = database_connection_string(type, server, port, database_name, username_, password_);
    std::lock_guard lock(mutex_);
    if (text != connection_string_) {
        connection_string_ = text;
        type_ = type;
        ++generation_;
    }
}

QString Tform_database::connection_string() const
{
    std::lock_guard lock(mutex_);
    return connection_string_;
}

QString Tform_database::connect_options() const
{
    return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
        .arg(login_timeout_seconds)
        .arg(query_timeout_seconds);
}

QString Tform_database::opening_string(int read_write_seconds) const
{
    std::lock_guard lock(mutex_);
    if (connection_string_.isEmpty())
        return {};
    return connection_string_ + database_time_limits(type_, login_timeout_seconds, read_write_seconds);
}

namespace {

// Opens, asks "select 1;" and closes; the driver's reason when any of it fails.
bool try_connection(const QString &opening, const QString &options, QString *reason)
{
    if (opening.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no database of this type");
        return false;
    }
    ScopedConnection connection(opening, options);
    if (!connection.open()) {
        if (reason)
            *reason = error_text(connection.db().lastError());
        return false;
    }
    QSqlQuery query(connection.db());
    if (!query.exec(QStringLiteral("select 1;"))) {
        if (reason)
            *reason = error_text(query.lastError());
        return false;
    }
    return true;
}

} // namespace

bool Tform_database::test_connection(QString *reason)
{
    // "select 1;" answers at once: no read waits longer than the login.
    return try_connection(opening_string(login_timeout_seconds), connect_options(), reason);
}

void Tform_database::test_connection_later(QObject *context, std::function<void(bool works)> done)
{
    test_connection_later(context, [done = std::move(done)](bool works, const QString &) { done(works); });
}

void Tform_database::test_connection_later(QObject *context,
                                           std::function<void(bool works, const QString &reason)> done)
{
    join_connection_test(); // one test at a time
    const QString text = opening_string(login_timeout_seconds);
    const QString options = connect_options();
    // The answer goes to this object's thread, where `context` is looked at:
    // a QPointer tells only on its own thread whether its object still lives.
    // The thread is joined before this object goes, so the answer never
    // outlives the object it is posted to.
    connection_test_ = QThread::create([this, text, options, context = QPointer<QObject>(context), done] {
        QString reason;
        const bool ok = try_connection(text, options, &reason);
        QMetaObject::invokeMethod(
            this,
            [context, done, ok, reason] {
                if (context)
                    done(ok, reason);
            },
            Qt::QueuedConnection);
    });
    connection_test_->setObjectName(QStringLiteral("database connection test"));
    connection_test_->start();
}

void Tform_database::join_connection_test()
{
    if (!connection_test_)
        return;
    // The login time-out bounds the wait.
    connection_test_->wait();
    delete connection_test_;
    connection_test_ = nullptr;
}

QString Tform_database::default_queue_path()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("results_database_queue.txt"));
}

void Tform_database::open_queue()
{
    if (queue_)
        return;
    queue_ = std::make_unique<DatabaseQueueFile>(queue_path.isEmpty() ? default_queue_path() : queue_path,
                                                 results_column_count_in_database);
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        work_ = true;
    }
    report_queue_problems();
    worker_ = QThread::create([this] { run_worker(); });
    worker_->setObjectName(QStringLiteral("results database"));
    worker_->start();
    emit waiting_rows_changed(int(queue_->size()));
}

void Tform_database::report_queue_problems()
{
    for (const QString &problem : queue_->take_problems())
        emit queue_failed(problem);
}

void Tform_database::add_result(const database_results_type &record)
{
    open_queue();
    queue_->append(database_row_values(record));
    report_queue_problems();
    emit waiting_rows_changed(int(queue_->size()));
    {
        std::lock_guard lock(mutex_);
        work_ = true;
    }
    wake_.notify_one();
}

int Tform_database::waiting_rows() const { return queue_ ? int(queue_->size()) : 0; }

void Tform_database::set_writing(bool on)
{
    {
        std::lock_guard lock(mutex_);
        if (writing_ == on)
            return;
        writing_ = on;
        work_ = true;
    }
    wake_.notify_one();
}

bool Tform_database::writing() const
{
    std::lock_guard lock(mutex_);
    return writing_;
}

void Tform_database::stop()
{
    if (!worker_)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The worker ends after the rows it is writing; the time-outs of its
    // connection bound the wait. Rows it has not confirmed stay in the file.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    queue_.reset();
}

Tform_database::WriteOutcome Tform_database::write_rows(QSqlDatabase db, OdbcStatement &insert, size_t at_most)
{
    // While the queue is long, rows go in batches of one transaction each:
    // a batch is confirmed (and leaves the queue) only as a whole.
    const std::vector<QStringList> rows = queue_->front(at_most);
    report_queue_problems();
    if (rows.empty())
        return {.count = 0, .error = QStringLiteral("the queued results cannot be read"), .values_refused = false};
    const bool in_transaction = rows.size() > 1 && db.transaction();
    WriteOutcome out;
    out.count = in_transaction ? rows.size() : 1;
    if (!insert.execute_rows(rows, out.count)) {
        out.error = insert.error();
        out.values_refused = insert.values_refused();
    }
    if (out.error.isEmpty() && in_transaction && !db.commit())
        out.error = error_text(db.lastError());
    if (!out.error.isEmpty() && in_transaction)
        db.rollback();
    return out;
}

QString Tform_database::refused_rows_path() const
{
    const QString queue = queue_ ? queue_->path() : (queue_path.isEmpty() ? default_queue_path() : queue_path);
    const QFileInfo info(queue);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_refused.txt"));
}

bool Tform_database::set_aside_front_row(const QString &error)
{
    const std::vector<QStringList> row = queue_->front(1);
    if (row.empty())
        return true;
    const QString path = refused_rows_path();
    QFile file(path);
    const QByteArray line = DatabaseQueueFile::format_line(row.front());
    // Kept in the queue while it cannot be kept here: nothing is dropped.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() || !file.flush())
        return false;
    file.close();
    queue_->remove_front(1);
    report_queue_problems();
    emit row_refused(error, path);
    return true;
}

void Tform_database::run_worker()
{
    std::unique_ptr<ScopedConnection> connection;
    // Prepared once per connection; it goes before its connection closes.
    std::unique_ptr<OdbcStatement> insert;
    auto drop_connection = [&] {
        insert.reset();
        connection.reset();
    };
    quint64 connected_generation = 0;
    bool failing = false;
    size_t one_by_one = 0; // rows still to write singly after a refused batch
    auto fail = [&](const QString &error) {
        drop_connection();
        ++failed_tries_;
        if (!failing) {
            failing = true;
            emit write_failed(error);
        }
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, retry_interval, [this] { return stopping_ || !writing_; });
    };
    const auto has_work = [this] { return stopping_ || work_; };

    for (;;) {
        quint64 generation = 0;
        {
            std::unique_lock lock(mutex_);
            // Results come one by one, each emptying the queue: the
            // connection stays open between them, since a login per row
            // costs the server and this machine more than the row itself.
            // It closes when writing is switched off and after a long pause
            // (a server or a firewall may drop it silently by then); the
            // writer's own lock is not held while it closes.
            while (!stopping_ && (queue_->size() == 0 || !writing_)) {
                work_ = false;
                const bool keep = connection && writing_;
                if (connection && !keep) {
                    lock.unlock();
                    drop_connection();
                    lock.lock();
                    continue;
                }
                if (keep && !wake_.wait_for(lock, idle_connection_kept, has_work)) {
                    lock.unlock();
                    drop_connection();
                    lock.lock();
                } else if (!keep) {
                    wake_.wait(lock, has_work);
                }
            }
            if (stopping_)
                return;
            generation = generation_;
        }
        if (connection && connected_generation != generation)
            drop_connection(); // the settings changed
        // A connection kept from earlier rows may have been closed by the
        // server meanwhile: it fails once and a new one is opened at once;
        // only a new connection that fails counts as a failure.
        const bool fresh = !connection;
        if (!connection) {
            const QString text = opening_string(query_timeout_seconds);
            if (text.isEmpty()) {
                fail(QStringLiteral("no database of this type"));
                continue;
            }
            connection = std::make_unique<ScopedConnection>(text, connect_options());
            connected_generation = generation;
            if (!connection->open()) {
                const QString error = error_text(connection->db().lastError());
                fail(error);
                continue;
            }
        }
        if (!insert) {
            insert = std::make_unique<OdbcStatement>(connection->db(), insert_results_statement());
            if (!insert->error().isEmpty()) {
                fail(insert->error());
                continue;
            }
        }
        const size_t at_most = one_by_one > 0 ? 1 : size_t(std::max(1, batch_rows));
        const WriteOutcome written = write_rows(connection->db(), *insert, at_most);
        if (!written.error.isEmpty() && written.values_refused) {
            // Sent again, the same values fail again and every row behind
            // them would wait for good. In a batch, the rows go one by one
            // to find the refused one; that one is set aside.
            if (written.count > 1) {
                one_by_one = written.count;
            } else {
                if (!set_aside_front_row(written.error)) {
                    fail(written.error + QStringLiteral("; the refused row could not be set aside"));
                    continue;
                }
                one_by_one = one_by_one > 0 ? one_by_one - 1 : 0;
                emit waiting_rows_changed(int(queue_->size()));
            }
            continue;
        }
        if (!written.error.isEmpty()) {
            if (fresh)
                fail(written.error);
            else
                drop_connection(); // the rows go again over a new one
            continue;
        }
        queue_->remove_front(written.count);
        report_queue_problems();
        if (one_by_one > 0)
            --one_by_one;
        if (failing) {
            failing = false;
            emit write_resumed();
        }
        emit waiting_rows_changed(int(queue_->size()));
    }
}
