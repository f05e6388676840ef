#include "core/database/database_queue_file.h"
#include "core/database/database_texts.h"
#include "core/database/results_database.h"
#include "support/comma_locale.h"
#include "support/mariadb_server.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using brisvane_test::MariaDbServer;

namespace {

TEST(DatabaseTexts, NumbersInTheGeneralForm)
{
    const std::pair<double, const char *> cases[] = {
        {0.00001, "1E-5"},  {12.5, "12.5"},       {0, "0"},        {-0.5, "-0.5"},
        {0.0001, "0.0001"}, {1e15, "1E15"},       {1e14, "100000000000000"},
        {123456789.123456789, "123456789.123457"}, {-2.5e-7, "-2.5E-7"}, {1.5e20, "1.5E20"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(database_number_text(value), QString::fromLatin1(text)) << value;

    // A German desktop writes a decimal comma through the C library; the
    // server takes only the point.
    ASSERT_TRUE(brisvane_test::use_comma_decimal_locale());
    for (const auto &[value, text] : cases)
        EXPECT_EQ(database_number_text(value), QString::fromLatin1(text)) << value << " with a decimal comma";
    brisvane_test::use_c_locale();
}

TEST(DatabaseTexts, RowValuesInColumnOrder)
{
    database_results_type r;
    r.scancode = "P1";
    r.serial = "SN1";
    r.date = "2024-03-05";
    r.time = "14:07:09";
    r.units = "Nm";
    r.max = 12.5;
    r.min = 0.00001;
    r.avg = 3;
    r.angle = 90.5;
    r.result = 0x12;
    r.ostral_unit = "N";
    EXPECT_EQ(database_row_values(r),
              (QStringList{"P1", "SN1", "2024-03-05", "14:07:09", "Nm", "12.5", "1E-5", "3", "90.5", "18", "0", "0",
                           "0", "0", "0", "0", "0", "0", "0", "0", "N"}));
}

TEST(DatabaseTexts, ConnectionStrings)
{
    EXPECT_EQ(database_connection_string(0, "db1", 3306, "vq", "root", ""),
              "Driver={MySQL ODBC 8.0 Unicode Driver};Server=db1;Port=3306;database=vq;uid=root;password=;");
    EXPECT_EQ(database_connection_string(1, "host\\SQLEXPRESS", 1433, "vq", "sa", "pw"),
              "Driver={SQL Server};Server=host\\SQLEXPRESS;Port=1433;database=vq;uid=sa;password=pw;");
    EXPECT_EQ(database_connection_string(2, "db1", 3306, "vq", "root", ""), "");
    // A value cannot end its field and add keywords of its own.
    EXPECT_EQ(database_connection_string(0, "db1", 1, "vq", "a;Driver=x", "p}w{;"),
              "Driver={MySQL ODBC 8.0 Unicode Driver};Server=db1;Port=1;database=vq;uid={a;Driver=x};"
              "password={p}}w{;};");
    // Only the MySQL/MariaDB driver gets time limits in the string; SQL
    // Server's is opened as it stands.
    EXPECT_TRUE(database_time_limits(0, 3, 10).contains("READ_TIMEOUT=10"));
    EXPECT_EQ(database_time_limits(1, 3, 10), "");
}

class DatabaseQueue : public ::testing::Test {
protected:
    QString path = brisvane_test::test_home() + "/queue/" +
                   QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt";
    static QStringList row(const QString &first) { return {first, "a\tb", "c\\n", "\r\nx", ""}; }
};

TEST_F(DatabaseQueue, RowsSurviveReopeningInOrderAndLeaveFromTheFront)
{
    {
        DatabaseQueueFile q(path, 5);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(q.append(row(QString::number(i))));
        q.remove_front(1);
    }
    DatabaseQueueFile q(path, 5);
    ASSERT_EQ(q.size(), 3u);
    const auto rows = q.front(10);
    EXPECT_EQ(rows[0], row("1"));
    EXPECT_EQ(rows[2], row("3"));
    q.remove_front(3);
    EXPECT_EQ(q.size(), 0u);
    EXPECT_EQ(QFileInfo(path).size(), 0) << "an empty queue leaves an empty file";
    EXPECT_FALSE(QFile::exists(path + ".head"));
}

TEST_F(DatabaseQueue, DamagedLinesAreSkippedAndACutLineDropped)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(DatabaseQueueFile::format_line(row("0")));
    f.write("too\tfew\n");
    f.write("bad\\escape\tb\tc\td\te\n");
    f.write(DatabaseQueueFile::format_line(row("1")));
    f.write("cut\tshort"); // the station stopped while writing this row
    f.close();
    {
        DatabaseQueueFile q(path, 5);
        EXPECT_EQ(q.unreadable_rows(), 2);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q.front(2)[1], row("1"));
        q.append(row("2"));
        q.remove_front(2);
    }
    DatabaseQueueFile q(path, 5);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q.front(1)[0], row("2")) << "a new row starts a line of its own";
}

// Files in this process may grow to `bytes` at most while it lives: writes
// beyond fail as on a full disk, for root as well.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, SIG_DFL);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit before_{};
};

// The disk fills up after the start: the rows the file cannot take wait in
// memory, in order, behind those in the file, the failure is told once, and
// they go into the file as soon as it takes rows again.
TEST_F(DatabaseQueue, RowsTheFullDiskCannotTakeWaitInMemoryInOrder)
{
    DatabaseQueueFile q(path, 5);
    ASSERT_TRUE(q.append(row("0")));
    ASSERT_TRUE(q.append(row("1")));
    EXPECT_TRUE(q.take_problems().isEmpty());
    {
        // Room for part of a line: the cut part must not stay.
        FileSizeLimit full(rlim_t(QFileInfo(path).size() + 10));
        for (int i = 2; i < 5; ++i)
            EXPECT_FALSE(q.append(row(QString::number(i))));
        const QStringList problems = q.take_problems();
        ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
        EXPECT_TRUE(problems[0].startsWith("Cannot add to " + QDir::toNativeSeparators(path)));
        EXPECT_EQ(q.size(), 5u);
        const auto rows = q.front(5);
        ASSERT_EQ(rows.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(rows[size_t(i)], row(QString::number(i)));
        q.remove_front(1); // the head file is small: it still fits
        EXPECT_TRUE(q.take_problems().isEmpty());
    }
    EXPECT_TRUE(q.append(row("5"))) << "the disk has room again";
    DatabaseQueueFile again(path, 5);
    EXPECT_EQ(again.unreadable_rows(), 0);
    const auto rows = again.front(10);
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[size_t(i)], row(QString::number(i + 1)));
}

// The head file cannot be written (here a folder stands in its place, which
// no user can replace): rows written to the database are marked in the queue
// file, so that a restart does not send them again.
TEST_F(DatabaseQueue, WrittenRowsAreNotSentAgainWhenTheHeadFileCannotBeWritten)
{
    QDir().mkpath(path + ".head");
    {
        DatabaseQueueFile q(path, 5);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(q.append(row(QString::number(i))));
        q.remove_front(2);
        q.remove_front(1);
        const QStringList problems = q.take_problems();
        ASSERT_EQ(problems.size(), 1) << "told once: " << problems.join('\n').toStdString();
        EXPECT_TRUE(problems[0].startsWith("Cannot write " + QDir::toNativeSeparators(path + ".head")));
    }
    {
        DatabaseQueueFile q(path, 5);
        EXPECT_EQ(q.unreadable_rows(), 0);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q.front(2), (std::vector<QStringList>{row("3"), row("4")}));
        q.remove_front(2);
    }
    EXPECT_EQ(QFileInfo(path).size(), 0) << "an empty queue still leaves an empty file";
    EXPECT_EQ(DatabaseQueueFile(path, 5).size(), 0u);
}

// The queue's folder cannot be made (a file stands where it must go): the
// rows wait in memory and the reason is told.
TEST_F(DatabaseQueue, AFolderThatCannotBeMadeIsTold)
{
    const QString blocker = QFileInfo(path).absolutePath() + "/blocker";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile(blocker).open(QIODevice::WriteOnly);
    DatabaseQueueFile q(blocker + "/queue.txt", 5);
    const QStringList problems = q.take_problems();
    ASSERT_GE(problems.size(), 1);
    EXPECT_EQ(problems[0], "cannot create folder " + QDir::toNativeSeparators(blocker));
    EXPECT_FALSE(q.append(row("0")));
    EXPECT_EQ(q.front(1), std::vector<QStringList>{row("0")});
    q.remove_front(1);
    EXPECT_EQ(q.size(), 0u);
}

// A weekend's results while the server is away: the queue holds only the
// rows about to go in memory and reads on from its file as they leave.
TEST_F(DatabaseQueue, OnlyTheRowsAboutToGoAreHeldInMemory)
{
    constexpr int total = 5000;
    {
        DatabaseQueueFile q(path, 5);
        for (int i = 0; i < total; ++i)
            ASSERT_TRUE(q.append(row(QString::number(i))));
        EXPECT_EQ(q.rows_in_memory(), 0u);
    }
    DatabaseQueueFile q(path, 5);
    ASSERT_EQ(q.size(), size_t(total));
    EXPECT_EQ(q.rows_in_memory(), 0u) << "opening counts the rows without keeping them";
    for (int at = 0; at < total; at += 200) {
        const auto rows = q.front(200);
        ASSERT_EQ(rows.size(), 200u);
        EXPECT_EQ(rows.front(), row(QString::number(at)));
        EXPECT_EQ(rows.back(), row(QString::number(at + 199)));
        EXPECT_LE(q.rows_in_memory(), 200u);
        q.remove_front(200);
        q.append(row(QString::number(total + at))); // results go on coming
    }
    EXPECT_EQ(q.size(), size_t(total / 200));
    EXPECT_EQ(q.front(1).front(), row(QString::number(total)));
}

database_results_type result(int n, const QString &scancode = QStringLiteral("P-1"))
{
    database_results_type r;
    r.scancode = scancode;
    r.serial = "SN000123";
    r.date = "2024-03-05";
    r.time = QStringLiteral("14:07:%1").arg(n % 60, 2, 10, QLatin1Char('0'));
    r.units = "Nm";
    r.max = 10 + n;
    r.min = 0.00001;
    r.avg = 6.125;
    r.angle = 123.5;
    r.result = 0x12;
    r.ostral_unit = "N";
    return r;
}

QString row_text(int n, const QString &scancode = QStringLiteral("P-1"))
{
    return QStringLiteral("%1\tSN000123\t2024-03-05\t14:07:%2\tNm\t%3\t0.00001\t6.125\t123.5\t18\t0\t0\t0\t0\t0\t0\t0\t"
                          "0\t0\t0\tN")
        .arg(scancode)
        .arg(n % 60, 2, 10, QLatin1Char('0'))
        .arg(10 + n);
}

class ResultsDatabase : public brisvane_test::WithMariaDb<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server->start()) << server->error().toStdString();
        ASSERT_TRUE(server->clear_results());
        writer = std::make_unique<Tform_database>();
        writer->queue_path = queue_path;
        writer->retry_interval = 100ms;
        init(*writer);
        QObject::connect(writer.get(), &Tform_database::write_failed, [this](const QString &e) { last_error = e; });
    }
    void TearDown() override { writer.reset(); }
    static void init(Tform_database &w, const QString &password = server->password(), int type = 0)
    {
        w.init(type, server->server(), server->port(), server->database(), server->username(), password);
    }
    bool rows_arrive(int count)
    {
        const bool written = brisvane_test::wait_until([&] { return writer->waiting_rows() == 0; }, 30s);
        if (!written)
            ADD_FAILURE() << "still waiting: " << writer->waiting_rows() << ", " << last_error.toStdString();
        return written && server->results_rows().size() == count;
    }

    QString queue_path = brisvane_test::test_home() + "/db/" +
                         QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                         ".txt";
    std::unique_ptr<Tform_database> writer;
    QString last_error;
};

TEST_F(ResultsDatabase, ConnectionTest)
{
    EXPECT_TRUE(writer->test_connection()) << writer->connection_string().toStdString();
    init(*writer, "wrong");
    EXPECT_FALSE(writer->test_connection());
    init(*writer, server->password(), 2);
    EXPECT_FALSE(writer->test_connection());

    init(*writer);
    std::optional<bool> later;
    QObject context;
    writer->test_connection_later(&context, [&](bool ok) { later = ok; });
    ASSERT_TRUE(brisvane_test::wait_until([&] { return later.has_value(); }, 30s));
    EXPECT_TRUE(*later);
}

// A host that takes the TCP connection but never sends the server's greeting
// (a hung server, a wrong service on the port): the test reports failure
// instead of waiting on the socket, alone and on its own thread, and a writer
// with rows for it still stops.
TEST(DatabaseSilentServer, ConnectionTestReportsFailure)
{
    ASSERT_TRUE(MariaDbServer::register_odbc_driver());
    QTcpServer silent; // listening, so the kernel completes every handshake; nothing is ever sent
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    Tform_database writer;
    writer.login_timeout_seconds = 1; // each of the three logins below waits it out
    writer.init(0, "127.0.0.1", silent.serverPort(), "vq", "station", "pw");
    EXPECT_FALSE(writer.test_connection());

    std::optional<bool> later;
    QObject context;
    writer.test_connection_later(&context, [&](bool ok) { later = ok; });
    ASSERT_TRUE(brisvane_test::wait_until([&] { return later.has_value(); }, 120s));
    EXPECT_FALSE(*later);

    writer.queue_path = brisvane_test::test_home() + "/db/silent.txt";
    QSignalSpy failed(&writer, &Tform_database::write_failed);
    writer.add_result(result(1));
    ASSERT_TRUE(brisvane_test::wait_until([&] { return failed.count() > 0; }, 120s));
    writer.stop();
    EXPECT_EQ(DatabaseQueueFile(writer.queue_path, results_column_count_in_database).size(), 1u)
        << "the row waits for the server";
}

// The running threads of this process that the writer's connection test
// named (the system keeps the first 15 characters of a thread's name).
int connection_test_threads()
{
    int count = 0;
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (brisvane_test::read_file("/proc/self/task/" + task + "/comm").startsWith("database connec"))
            ++count;
    return count;
}

// The station closes (or the settings dialog goes) while a connection test
// still waits for the login: the test's thread ends before the writer does,
// and an answer for a dialog that is gone is not delivered.
TEST(DatabaseSilentServer, ConnectionTestEndsWithItsWriter)
{
    ASSERT_TRUE(MariaDbServer::register_odbc_driver());
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ASSERT_EQ(connection_test_threads(), 0);
    bool answered = false;
    {
        Tform_database writer; // the login time-out of 3 s outlasts all below
        writer.init(0, "127.0.0.1", silent.serverPort(), "vq", "station", "pw");
        auto dialog = std::make_unique<QObject>();
        writer.test_connection_later(dialog.get(), [&](bool) { answered = true; });
        ASSERT_TRUE(brisvane_test::wait_until([] { return connection_test_threads() == 1; }, 2s)) << "the login runs";
        dialog.reset();
    }
    // Joined: the system lets the thread go a moment after it ended, far
    // sooner than the login's 3 s would.
    EXPECT_TRUE(brisvane_test::wait_until([] { return connection_test_threads() == 0; }, 500ms))
        << "the test's thread outlived its writer";
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

TEST_F(ResultsDatabase, ResultsBecomeRowsWithTheirTextsUnchanged)
{
    const QStringList codes{"P-1", "O'Brien \"x\"", "'); drop table results; --", "back\\slash", ""};
    for (int i = 0; i < codes.size(); ++i)
        writer->add_result(result(i, codes[i]));
    ASSERT_TRUE(rows_arrive(int(codes.size()))) << server->results_rows().join('\n').toStdString();
    const QStringList rows = server->results_rows();
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(rows[i], row_text(i, codes[i]));
    EXPECT_EQ(server->query("select count(*) from results where f_scancode = ''"), QStringList{"1"})
        << "an empty scan code is an empty text, not NULL";
}

// The disk is full: results still reach the database, through memory, and
// the station hears once that they would not survive a close.
TEST_F(ResultsDatabase, ResultsTheQueueFileCannotTakeAreStillWrittenAndTheFailureIsTold)
{
    QSignalSpy told(writer.get(), &Tform_database::queue_failed);
    writer->open_queue();
    {
        FileSizeLimit full(0);
        for (int i = 0; i < 3; ++i)
            writer->add_result(result(i));
        ASSERT_TRUE(brisvane_test::wait_until([&] { return writer->waiting_rows() == 0; }, 30s)) << last_error.toStdString();
    }
    EXPECT_EQ(server->results_rows(), (QStringList{row_text(0), row_text(1), row_text(2)}));
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told.at(0).at(0).toString().startsWith("Cannot add to ")) << told.at(0).at(0).toString().toStdString();
}

TEST_F(ResultsDatabase, ServerDownLosesNothingAndRowsFollowInOrderOnce)
{
    QSignalSpy failed(writer.get(), &Tform_database::write_failed);
    QSignalSpy resumed(writer.get(), &Tform_database::write_resumed);
    writer->add_result(result(0));
    ASSERT_TRUE(rows_arrive(1));

    server->stop();
    for (int i = 1; i <= 5; ++i)
        writer->add_result(result(i));
    ASSERT_TRUE(brisvane_test::wait_until([&] { return failed.count() > 0; }, 30s));
    // Tries go on; the failure is told once.
    const int tries = writer->failed_tries();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return writer->failed_tries() >= tries + 3; }, 30s));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(writer->waiting_rows(), 5);

    ASSERT_TRUE(server->start()) << server->error().toStdString();
    ASSERT_TRUE(rows_arrive(6)) << server->results_rows().join('\n').toStdString();
    EXPECT_TRUE(brisvane_test::wait_until([&] { return resumed.count() == 1; }, 30s));
    const QStringList rows = server->results_rows();
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(rows[i], row_text(i));
}

// Results come one at a time, each emptying the queue: they share one
// connection (a login per row stalls the server and this machine). One the
// server dropped meanwhile is replaced at once, with no failure told.
TEST_F(ResultsDatabase, ResultsOneAtATimeShareAConnectionAndADroppedOneIsReplacedQuietly)
{
    QSignalSpy failed(writer.get(), &Tform_database::write_failed);
    const auto writer_connections = [&] {
        return server->query(QStringLiteral("select id from information_schema.processlist where user = '%1';")
                                 .arg(server->username()));
    };
    QStringList first;
    for (int i = 0; i < 4; ++i) {
        writer->add_result(result(i));
        ASSERT_TRUE(brisvane_test::wait_until([&] { return writer->waiting_rows() == 0; }, 30s))
            << last_error.toStdString();
        const QStringList now = writer_connections();
        if (i == 0)
            first = now;
        EXPECT_EQ(now.size(), 1) << "after row " << i;
        EXPECT_EQ(now, first) << "after row " << i;
    }
    ASSERT_EQ(first.size(), 1);
    ASSERT_TRUE(server->execute(QStringLiteral("kill %1;").arg(first.front())));
    writer->add_result(result(4));
    ASSERT_TRUE(rows_arrive(5)) << server->results_rows().join('\n').toStdString();
    EXPECT_EQ(failed.count(), 0) << last_error.toStdString();
    const QStringList after = writer_connections();
    EXPECT_EQ(after.size(), 1);
    EXPECT_NE(after, first);
}

TEST_F(ResultsDatabase, RowsQueuedAtCloseArriveAfterARestart)
{
    server->stop();
    for (int i = 0; i < 3; ++i)
        writer->add_result(result(i));
    writer.reset(); // the station closes
    ASSERT_TRUE(server->start()) << server->error().toStdString();

    writer = std::make_unique<Tform_database>();
    writer->queue_path = queue_path;
    init(*writer);
    writer->open_queue();
    ASSERT_TRUE(rows_arrive(3)) << server->results_rows().join('\n').toStdString();
    EXPECT_EQ(server->results_rows(), (QStringList{row_text(0), row_text(1), row_text(2)}));
}

TEST_F(ResultsDatabase, ALongQueueGoesInBatchesInOrder)
{
    server->stop();
    for (int i = 0; i < 450; ++i)
        writer->add_result(result(i));
    ASSERT_TRUE(server->start()) << server->error().toStdString();
    ASSERT_TRUE(rows_arrive(450));
    const QStringList rows = server->results_rows();
    for (int i = 0; i < 450; i += 37)
        EXPECT_EQ(rows[i], row_text(i));
}

TEST_F(ResultsDatabase, ARowTheServerRefusesIsSetAsideAndTheRowsAfterItAreWritten)
{
    QSignalSpy refused(writer.get(), &Tform_database::row_refused);
    const QString too_long(300, QLatin1Char('X')); // the column takes 255
    // Queued while the server is away, they go as one batch when it is back.
    server->stop();
    for (int i = 0; i < 5; ++i)
        writer->add_result(result(i, i == 2 ? too_long : QStringLiteral("P-1")));
    ASSERT_TRUE(server->start()) << server->error().toStdString();
    ASSERT_TRUE(rows_arrive(4)) << server->results_rows().join('\n').toStdString();
    EXPECT_EQ(server->results_rows(), (QStringList{row_text(0), row_text(1), row_text(3), row_text(4)}));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(1).toString(), writer->refused_rows_path());
    EXPECT_EQ(DatabaseQueueFile::parse(brisvane_test::read_file(writer->refused_rows_path()), 21).rows,
              (std::vector<QStringList>{database_row_values(result(2, too_long))}));

    // A single row on its own is set aside the same way.
    writer->add_result(result(5, too_long));
    writer->add_result(result(6));
    ASSERT_TRUE(rows_arrive(5));
    EXPECT_EQ(server->results_rows().last(), row_text(6));
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(DatabaseQueueFile::parse(brisvane_test::read_file(writer->refused_rows_path()), 21).rows.size(), 2u);
}

} // namespace
