// Rows waiting in the station's local queue file (left by an outage, say)
// drained into a private MariaDB by the results database writer, beside the
// plain `mariadb` client inserting the same rows over the same loopback TCP
// connection and login. The reference sends them in the same transactions as
// the writer (one per batch); a second line sets the writer beside the client
// sending one INSERT statement each, every row its own transaction. The
// figure is the client's time over the writer's (at least 1.0: the writer is
// as fast as the client), in pairs run one after the other.
#include "core/database/database_queue_file.h"
#include "core/database/database_texts.h"
#include "core/database/results_database.h"
#include "support/mariadb_server.h"
#include "support/ratio_summary.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using brisvane_test::MariaDbServer;
using namespace std::chrono_literals;

namespace {

constexpr int rows_per_run = 10000;
constexpr int batch_rows = 200; // the writer's rows per transaction while the queue is long
MariaDbServer *server = nullptr;

QStringList row(int n)
{
    database_results_type r;
    r.scancode = QStringLiteral("P-%1").arg(n);
    r.serial = QStringLiteral("SN000123");
    r.date = QStringLiteral("2024-03-05");
    r.time = QStringLiteral("14:%1:%2").arg(n / 60 % 60, 2, 10, QLatin1Char('0')).arg(n % 60, 2, 10, QLatin1Char('0'));
    r.units = QStringLiteral("N·m");
    r.max = 10 + n % 100 * 0.01;
    r.min = 0.25;
    r.avg = 6.125;
    r.angle = n % 360;
    r.result = n % 7 ? 0 : 0x12;
    r.max_speed = 1500;
    r.avg_power = 6.25;
    r.ostral_unit = QStringLiteral("N");
    return database_row_values(r);
}

QString sql_text(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The same statement the station prepares, with the values written in; with
// `in_batches`, every `batch_rows` rows in a transaction of their own, as the
// writer sends them.
QByteArray client_script(bool in_batches)
{
    const QString statement = insert_results_statement();
    const QString head = statement.left(statement.indexOf(QStringLiteral("values")));
    QByteArray script;
    for (int n = 0; n < rows_per_run; ++n) {
        if (in_batches && n % batch_rows == 0)
            script += "begin;\n";
        QStringList values;
        for (const QString &v : row(n))
            values << sql_text(v);
        script += (head + QStringLiteral("values (") + values.join(QStringLiteral(", ")) + QStringLiteral(");\n")).toUtf8();
        if (in_batches && (n % batch_rows == batch_rows - 1 || n == rows_per_run - 1))
            script += "commit;\n";
    }
    return script;
}

int rows_in_table()
{
    const QStringList out = server->query(QStringLiteral("select count(*) from results;"));
    return out.size() == 1 ? out.first().toInt() : -1;
}

// Seconds the writer takes to empty a queue file of rows_per_run rows; < 0 on failure.
double drain_queue(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("queue.txt"));
    {
        DatabaseQueueFile queue(path, results_column_count_in_database);
        for (int n = 0; n < rows_per_run; ++n)
            queue.append(row(n));
    }
    Tform_database writer;
    writer.batch_rows = batch_rows;
    writer.queue_path = path;
    writer.init(0, server->server(), server->port(), server->database(), server->username(), server->password());
    QElapsedTimer t;
    t.start();
    writer.open_queue();
    if (!brisvane_test::wait_until([&] { return writer.waiting_rows() == 0; }, 600s))
        return -1;
    return t.nsecsElapsed() / 1e9;
}

// Seconds the `mariadb` client takes for the script; < 0 on failure.
double client_inserts(const QByteArray &script)
{
    QProcess client;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    QElapsedTimer t;
    t.start();
    client.start(program, {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                           QStringLiteral("--host=") + server->server(), QStringLiteral("--port=") + QString::number(server->port()),
                           QStringLiteral("--user=") + server->username(), QStringLiteral("--password=") + server->password(),
                           QStringLiteral("--database=") + server->database(), QStringLiteral("--batch")});
    if (!client.waitForStarted(10000))
        return -1;
    client.write(script);
    client.closeWriteChannel();
    if (!client.waitForFinished(600000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e9;
}

// Pairs of runs: the writer draining the queue, then the client sending the
// same rows. The iteration time is the writer's.
void drain_beside_client(benchmark::State &state, bool in_batches)
{
    const QByteArray script = client_script(in_batches);
    {
        // The first connection of the process loads the ODBC driver, once in
        // the station's life; that is no part of a drain.
        QTemporaryDir folder;
        if (!server->clear_results() || drain_queue(folder.path()) < 0) {
            state.SkipWithError("warm-up drain failed");
            return;
        }
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        QTemporaryDir folder;
        if (!server->clear_results()) {
            state.SkipWithError("results table not cleared");
            return;
        }
        const double drained = drain_queue(folder.path());
        if (drained < 0 || rows_in_table() != rows_per_run) {
            state.SkipWithError("queued rows not all written");
            return;
        }
        state.SetIterationTime(drained);
        if (!server->clear_results()) {
            state.SkipWithError("results table not cleared");
            return;
        }
        const double inserted = client_inserts(script);
        if (inserted < 0 || rows_in_table() != rows_per_run) {
            state.SkipWithError("mariadb client failed");
            return;
        }
        ratios.push_back(inserted / drained);
        state.counters["station_rows_per_s"] = rows_per_run / drained;
        state.counters["client_rows_per_s"] = rows_per_run / inserted;
    }
    state.SetItemsProcessed(int64_t(rows_per_run) * state.iterations());
    bench_ratio::report(state, "client time over the writer's",
                        in_batches ? "mariadb client, the same rows in the same transactions of " + std::to_string(batch_rows)
                                   : std::string("mariadb client, one INSERT statement (and transaction) a row"),
                        ratios, 1.0, true);
}

void BM_DrainBesideClientInTheSameTransactions(benchmark::State &state) { drain_beside_client(state, true); }
BENCHMARK(BM_DrainBesideClientInTheSameTransactions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Every row its own transaction makes the client wait for the disk each
// time: one pair is enough to show it.
void BM_DrainBesideOneStatementClient(benchmark::State &state) { drain_beside_client(state, false); }
BENCHMARK(BM_DrainBesideOneStatementClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The server, the ODBC driver registration and the queue go to a private folder.
    QTemporaryDir home;
    for (const char *sub : {"config", "data", "tmp"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    brisvane_test::set_test_home(home.path());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MariaDbServer db;
    if (!db.start()) {
        fprintf(stderr, "MariaDB: %s\n", qPrintable(db.error()));
        return 1;
    }
    server = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
