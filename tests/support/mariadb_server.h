#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace brisvane_test {

// A private MariaDB server for one test program: its own data folder, socket
// and loopback TCP port (chosen free), a database `vq` holding the station's
// table `results`, and a login with a password for the station. The MariaDB
// ODBC driver is registered as "MySQL ODBC 8.0 Unicode Driver" in a private
// odbcinst.ini (ODBCSYSINI), so the station's own connection string reaches it.
//
// A suite shares one (see WithMariaDb below).
//
// The server dies with the test process, also when the test crashes.
class MariaDbServer {
public:
    MariaDbServer();
    ~MariaDbServer(); // stops the server; the data folder goes with it
    MariaDbServer(const MariaDbServer &) = delete;
    MariaDbServer &operator=(const MariaDbServer &) = delete;

    // The first start creates the data folder, the database, the table and
    // the login; a later start (after stop) runs the same data on the same
    // port. False with error() on failure.
    bool start();
    // Shuts the server down and waits until it has ended.
    void stop();
    bool running() const;
    QString error() const { return error_; }

    // What the station's database settings take.
    QString server() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    QString database() const { return QStringLiteral("vq"); }
    QString username() const { return QStringLiteral("station"); }
    // Holds ";", "{" and "}" so connection strings must quote it.
    QString password() const { return QStringLiteral("s3cret;{pw}=x"); }
    QString socket_path() const;

    // Runs SQL as the server's administrator through the `mariadb` client
    // (over the socket, in database `vq`); one string per result row with the
    // columns tab-separated (NULL as "NULL"). Empty on failure (see error()).
    QStringList query(const QString &sql);
    bool execute(const QString &sql);
    // The rows of `results` in insertion order (by its auto-increment id),
    // the 21 station columns tab-separated.
    QStringList results_rows();
    bool clear_results() { return execute(QStringLiteral("delete from results;")); }

    // The table the README asks the database's owner to create.
    static QString create_results_table_sql();
    // Registers the MariaDB ODBC driver under the names the station uses and
    // points ODBCSYSINI at it; safe to call more than once.
    static bool register_odbc_driver();

private:
    bool install_data_folder();
    bool launch();
    bool wait_ready();
    bool run_client(const QStringList &args, const QString &sql, QByteArray *out);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> server_;
    int port_ = 0;
    bool installed_ = false;
    QString error_;
};

// A test suite whose cases share one private server, `server`: started
// before the suite's first case, stopped after its last. `Base` is the
// suite's own fixture base (the station with a simulated sensor, say).
template <typename Base = ::testing::Test> class WithMariaDb : public Base {
public:
    static void SetUpTestSuite()
    {
        server = new MariaDbServer;
        ASSERT_TRUE(server->start()) << server->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

protected:
    static inline MariaDbServer *server = nullptr;
};

} // namespace brisvane_test
