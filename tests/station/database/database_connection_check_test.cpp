// The settings dialog's database test without the dialog: it returns at
// once and its outcome comes as a signal, with the driver's reason when the
// database cannot be reached.
#include "core/database/database_connection_check.h"

#include "support/mariadb_server.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

using brisvane_test::MariaDbServer;
using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

class DatabaseCheck : public brisvane_test::WithMariaDb<> {
protected:
    static DatabaseConnectionCheck::Target target(const QString &password)
    {
        return {0, server->server(), server->port(), server->database(), server->username(), password};
    }
};

TEST_F(DatabaseCheck, OutcomeOfTheEntries)
{
    struct Case {
        const char *name;
        DatabaseConnectionCheck::Target target;
        bool works;
        const char *reason_part; // in the driver's reason
    };
    const Case cases[] = {
        {"the server's login", target(server->password()), true, ""},
        {"a wrong password", target("wrong"), false, "Access denied"},
        {"no such database type", {2, server->server(), server->port(), "vq", "station", "pw"}, false, "type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseConnectionCheck check;
        QSignalSpy finished(&check, &DatabaseConnectionCheck::finished);
        ASSERT_TRUE(check.start(c.target));
        EXPECT_TRUE(check.running());
        EXPECT_FALSE(check.start(c.target)) << "one test at a time";
        ASSERT_TRUE(wait_until([&] { return finished.count() == 1; }, 30s));
        EXPECT_FALSE(check.running());
        EXPECT_EQ(finished.at(0).at(0).toBool(), c.works);
        const QString reason = finished.at(0).at(1).toString();
        if (c.works)
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        else
            EXPECT_TRUE(reason.contains(c.reason_part)) << reason.toStdString();
    }
}

// A host that takes the connection and never answers: the outcome comes
// within the login time-out, and the call itself never waits for it.
TEST_F(DatabaseCheck, SilentDatabaseFailsWithinTheLoginTimeout)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    DatabaseConnectionCheck check;
    check.login_timeout_seconds = 1;
    QSignalSpy finished(&check, &DatabaseConnectionCheck::finished);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(check.start({0, "127.0.0.1", silent.serverPort(), "vq", "station", "pw"}));
    EXPECT_LT(took.elapsed(), 500) << "start returns at once";
    ASSERT_TRUE(wait_until([&] { return finished.count() == 1; }, 30s));
    EXPECT_LT(took.elapsed(), 10'000);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(finished.at(0).at(1).toString().isEmpty());
}

// The dialog closes while its test waits for a silent host: that outcome is
// never told, and a new test runs at once, not after the old login.
TEST_F(DatabaseCheck, AbandonedTestSaysNothingAndDoesNotHoldUpTheNext)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    DatabaseConnectionCheck check;
    check.login_timeout_seconds = 2;
    QSignalSpy finished(&check, &DatabaseConnectionCheck::finished);
    ASSERT_TRUE(check.start({0, "127.0.0.1", silent.serverPort(), "vq", "station", "pw"}));
    check.abandon();
    EXPECT_FALSE(check.running());

    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(check.start(target(server->password())));
    EXPECT_LT(took.elapsed(), 500);
    ASSERT_TRUE(wait_until([&] { return finished.count() == 1; }, 30s));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // The abandoned one's login ends too, and is not told.
    EXPECT_FALSE(wait_until([&] { return finished.count() > 1; }, 3s));
}

} // namespace
