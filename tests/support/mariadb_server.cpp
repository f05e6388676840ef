/*
 * Runs a private MariaDB server for tests, with its data, socket and log in one temporary folder.
 * start() registers the ODBC driver, creates the data folder, launches the server, waits until it
 * answers a query and then creates the database, its user and the results table. All SQL goes
 * through the command line client over the socket, while the station's user can also connect over
 * TCP on the loopback address. After stop() the data and port are kept, so a second start()
 * continues with the same tables. A failed step leaves its reason in error_.
 */
#include "support/mariadb_server.h"

#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace brisvane_test {

namespace {

constexpr int ready_limit_ms = 90000;

QString program(const char *name)
{
    // Given folders, findExecutable() searches only those. If it finds nothing, the bare name is
    // returned and QProcess looks it up in PATH.
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name),
                                                         {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return found.isEmpty() ? QString::fromLatin1(name) : found;
}

int free_loopback_port()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, so the port is free at that
    // moment but not reserved; start() copes with losing it.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The server and clients run with no option files of the machine.
void die_with_parent(QProcess &p)
{
    // Runs in the child between fork and exec. The kernel then sends SIGTERM when the thread that
    // started the child ends, so a test that dies before stop() leaves no server behind.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

QString quoted_sql(const QString &text)
{
    QString t = text;
    // Backslashes must be doubled first. In the other order the backslash put before a quote would
    // be doubled too, and the quote would end the string. A text such as it's becomes 'it\'s'.
    t.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// A short path under /tmp keeps the socket path within the limit for Unix sockets, which is about
// 108 bytes on Linux.
MariaDbServer::MariaDbServer() : dir_(QStringLiteral("/tmp/bv-mariadb-XXXXXX")) {}

// The destructor body runs before the members are destroyed, so the server has ended before its
// folder goes.
MariaDbServer::~MariaDbServer() { stop(); }

QString MariaDbServer::socket_path() const { return dir_.filePath(QStringLiteral("sock")); }

// A process that is still starting counts as running too.
bool MariaDbServer::running() const { return server_ && server_->state() != QProcess::NotRunning; }

QString MariaDbServer::create_results_table_sql()
{
    // The automatic id records the order of insertion, which results_rows() uses for sorting.
    return QStringLiteral("create table results (\n"
                          "  id bigint not null auto_increment primary key,\n"
                          "  f_scancode varchar(255) not null,\n"
                          "  f_serial varchar(64) not null,\n"
                          "  f_date date not null,\n"
                          "  f_time time not null,\n"
                          "  f_unit varchar(8) not null,\n"
                          "  f_max double not null,\n"
                          "  f_min double not null,\n"
                          "  f_avg double not null,\n"
                          "  f_angle double not null,\n"
                          "  f_result int not null,\n"
                          "  f_max_speed double not null,\n"
                          "  f_min_speed double not null,\n"
                          "  f_avg_speed double not null,\n"
                          "  f_max_power double not null,\n"
                          "  f_min_power double not null,\n"
                          "  f_avg_power double not null,\n"
                          "  f_clamping_angle double not null,\n"
                          "  f_ostral_max double not null,\n"
                          "  f_ostral_min double not null,\n"
                          "  f_ostral_avg double not null,\n"
                          "  f_ostral_unit varchar(8) not null\n"
                          ") character set utf8mb4;");
}

bool MariaDbServer::register_odbc_driver()
{
    const QString folder = QDir(test_home()).filePath(QStringLiteral("odbc"));
    if (!QDir().mkpath(folder))
        return false;
    QFile inst(QDir(folder).filePath(QStringLiteral("odbcinst.ini")));
    if (!inst.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so");
    inst.write(QStringLiteral("[MySQL ODBC 8.0 Unicode Driver]\nDescription=MariaDB Connector/ODBC\nDriver=%1\n"
                              "Threading=0\n")
                   .arg(driver)
                   .toUtf8());
    inst.close();
    // Opened only to create an empty file, or to empty an old one, so that no data sources are
    // defined.
    QFile odbc_ini(QDir(folder).filePath(QStringLiteral("odbc.ini")));
    if (!odbc_ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Points the ODBC driver manager to this folder for both files. It has to be set before the
    // first connection looks up a driver.
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
    // The entry is written whether or not the driver is there; the result tells whether its
    // library exists.
    return QFile::exists(driver);
}

bool MariaDbServer::start()
{
    if (running())
        return true;
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    if (!register_odbc_driver()) {
        error_ = QStringLiteral("MariaDB ODBC driver not installed (package odbc-mariadb)");
        return false;
    }
    if (!installed_ && !install_data_folder())
        return false;
    // A port found free may be taken by someone else before the server binds
    // it: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The first attempt keeps the port of an earlier start, so a restarted server is found at
        // the same address. Later attempts choose a new one.
        if (port_ == 0 || attempt > 0)
            port_ = free_loopback_port();
        if (launch() && wait_ready())
            break;
        // Ends a server that was launched but never became ready, before the next attempt uses the
        // same data folder. error_ is left alone and still holds the reason after the third
        // failure.
        stop();
        if (attempt == 2)
            return false;
    }
    // On a restart the database and users exist already, and creating them again would fail.
    if (installed_)
        return true;
    const QString setup =
        QStringLiteral("create database vq character set utf8mb4;\n"
                       "create user 'station'@'127.0.0.1' identified by %1;\n"
                       "create user 'station'@'localhost' identified by %1;\n"
                       "grant all on vq.* to 'station'@'127.0.0.1';\n"
                       "grant all on vq.* to 'station'@'localhost';\n"
                       "use vq;\n")
            .arg(quoted_sql(password())) +
        create_results_table_sql();
    QByteArray out;
    if (!run_client({}, setup, &out))
        return false;
    installed_ = true;
    return true;
}

bool MariaDbServer::install_data_folder()
{
    // A test run makes the system tables once (the test "mariadb_template");
    // a copy of them starts a server as a fresh install would.
    const QString template_folder = qEnvironmentVariable("BRISVANE_MARIADB_TEMPLATE");
    // The marker file tells that the template is finished; without it the folder is made from
    // scratch below.
    if (!template_folder.isEmpty() && QFile::exists(template_folder + QStringLiteral("/.complete"))) {
        QProcess copy;
        copy.setProcessChannelMode(QProcess::MergedChannels);
        // The target does not exist yet, so cp makes the copy under the name "data" itself. With
        // an existing target it would put the template inside it.
        copy.start(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), template_folder, dir_.filePath(QStringLiteral("data"))});
        if (copy.waitForFinished(ready_limit_ms) && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0)
            return true;
        error_ = QStringLiteral("copying the MariaDB data folder failed: ") + QString::fromLocal8Bit(copy.readAll());
        return false;
    }
    QProcess install;
    die_with_parent(install);
    install.setProcessChannelMode(QProcess::MergedChannels);
    // With socket authentication the server checks the operating system user of the connection,
    // which is why run_client() passes no password for root.
    install.start(program("mariadb-install-db"),
                  {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + dir_.filePath(QStringLiteral("data")),
                   QStringLiteral("--user=") + qEnvironmentVariable("USER", QStringLiteral("root")),
                   QStringLiteral("--auth-root-authentication-method=socket"), QStringLiteral("--skip-test-db"),
                   QStringLiteral("--skip-name-resolve")});
    if (!install.waitForFinished(ready_limit_ms) || install.exitCode() != 0) {
        error_ = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(install.readAll());
        return false;
    }
    return true;
}

bool MariaDbServer::launch()
{
    server_ = std::make_unique<QProcess>();
    die_with_parent(*server_);
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // Output goes to a file because nobody reads a pipe while the server runs. Appending keeps the
    // lines of earlier attempts, and wait_ready() quotes the end of this file when the server
    // dies.
    server_->setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    QStringList args{QStringLiteral("--no-defaults"),
                     QStringLiteral("--datadir=") + dir_.filePath(QStringLiteral("data")),
                     QStringLiteral("--socket=") + socket_path(),
                     QStringLiteral("--port=") + QString::number(port_),
                     QStringLiteral("--bind-address=127.0.0.1"),
                     QStringLiteral("--pid-file=") + dir_.filePath(QStringLiteral("server.pid")),
                     QStringLiteral("--skip-name-resolve"),
                     QStringLiteral("--skip-log-bin"),
                     QStringLiteral("--innodb-buffer-pool-size=16M"),
                     QStringLiteral("--innodb-log-file-size=16M"),
                     QStringLiteral("--performance-schema=OFF")};
    // The server refuses to run as root unless told to.
    if (::geteuid() == 0)
        args << QStringLiteral("--user=root");
    server_->start(program("mariadbd"), args);
    // This shows only that the program was started. Whether it serves queries is found out in
    // wait_ready().
    if (!server_->waitForStarted(10000)) {
        error_ = QStringLiteral("mariadbd did not start: ") + server_->errorString();
        return false;
    }
    return true;
}

bool MariaDbServer::wait_ready()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ready_limit_ms) {
        // Checked first in each round, so a server that gave up, for instance because its port was
        // taken, is reported at once and not after the full 90 seconds.
        if (!running()) {
            error_ = QStringLiteral("mariadbd ended: ") +
                     QString::fromLocal8Bit(read_file(dir_.filePath(QStringLiteral("server.log"))).right(2000));
            return false;
        }
        QByteArray out;
        // The socket file saves starting a client too early, but only an answered query counts as
        // ready. A failed try is repeated and may leave text in error_, so that text means
        // something only after start() has returned false.
        if (QFile::exists(socket_path()) && run_client({}, QStringLiteral("select 1;"), &out))
            return true;
        QThread::msleep(50);
    }
    error_ = QStringLiteral("mariadbd not ready in time");
    return false;
}

void MariaDbServer::stop()
{
    if (!server_)
        return;
    if (server_->state() != QProcess::NotRunning) {
        server_->terminate(); // SIGTERM: a clean shutdown
        // Writing out the data may take a while, so the server gets a minute before it is killed.
        if (!server_->waitForFinished(60000)) {
            server_->kill();
            server_->waitForFinished(5000);
        }
    }
    // Makes a second stop() do nothing. The port, the folder and installed_ stay as they are for
    // the next start().
    server_.reset();
}

bool MariaDbServer::run_client(const QStringList &args, const QString &sql, QByteArray *out)
{
    QProcess client;
    die_with_parent(client);
    // Batch mode separates columns with tabs, and raw mode leaves special characters unescaped.
    // The database is not named here, because start() uses this call before it exists.
    client.start(program("mariadb"), QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket_path(),
                                                 QStringLiteral("--user=root"), QStringLiteral("--batch"),
                                                 QStringLiteral("--skip-column-names"), QStringLiteral("--raw")} +
                                         args);
    if (!client.waitForStarted(10000)) {
        error_ = QStringLiteral("mariadb client did not start");
        return false;
    }
    client.write(sql.toUtf8());
    // The client reads statements until its input ends; with the channel left open it would wait
    // until the timeout.
    client.closeWriteChannel();
    // In batch mode the client stops at the first failing statement and exits with an error code.
    // `out` is written only on success.
    if (!client.waitForFinished(60000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        error_ = QStringLiteral("mariadb client: ") + QString::fromLocal8Bit(client.readAllStandardError());
        return false;
    }
    *out = client.readAllStandardOutput();
    return true;
}

QStringList MariaDbServer::query(const QString &sql)
{
    QByteArray out;
    // An empty list stands for no rows as well as for a failed client; the failure also sets
    // error_.
    if (!run_client({QStringLiteral("--database=vq")}, sql, &out))
        return {};
    QStringList rows = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // The output ends with a line break, so "a\nb\n" splits into three parts and the empty last
    // one is removed. Empty output splits into one empty part and becomes an empty list.
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

bool MariaDbServer::execute(const QString &sql)
{
    QByteArray out;
    return run_client({QStringLiteral("--database=vq")}, sql, &out);
}

QStringList MariaDbServer::results_rows()
{
    // Names the columns in a fixed order and leaves out the id, so expected rows do not depend on
    // its values.
    return query(QStringLiteral(
        "select f_scancode, f_serial, f_date, f_time, f_unit, f_max, f_min, f_avg, f_angle, f_result, f_max_speed, "
        "f_min_speed, f_avg_speed, f_max_power, f_min_power, f_avg_power, f_clamping_angle, f_ostral_max, "
        "f_ostral_min, f_ostral_avg, f_ostral_unit from results order by id;"));
}

} // namespace brisvane_test
