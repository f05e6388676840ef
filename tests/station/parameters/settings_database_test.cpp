#include "core/texts/message_texts.h"
#include "core/ui/main_window.h"
#include "parameters/ui/form_settings.h"
#include "parameters/ui/station_windows.h"
#include "support/mariadb_server.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using brisvane_test::MariaDbServer;

namespace {

// The database page's Test Connection button against a real server.
class SettingsDatabaseTest : public ::testing::Test {
protected:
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
    void SetUp() override
    {
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->reset_keys_probe = [] { return false; };
        create_station_windows();
        window->show();
        dialog = form_settings();
        dialog->show();
    }
    void TearDown() override
    {
        destroy_station_windows();
        window->close();
        window.reset();
        Form1 = nullptr;
    }
    void enter(const QString &port_text)
    {
        dialog->cb_results_database_type->setCurrentIndex(0);
        dialog->ed_results_database_server->setText(server->server());
        dialog->ed_results_database_port->setText(port_text);
        dialog->ed_results_database_name->setText(server->database());
        dialog->ed_results_database_user->setText(server->username());
        dialog->ed_results_database_password->setText(server->password());
    }
    QString message_text() const { return dialog->message_box() ? dialog->message_box()->text() : QString(); }

    static MariaDbServer *server;
    std::unique_ptr<TForm1> window;
    Tform_settings *dialog = nullptr;
};
MariaDbServer *SettingsDatabaseTest::server = nullptr;

TEST_F(SettingsDatabaseTest, EntriesOfARunningServerConnect)
{
    // The port text is read as the test reads it: leading digits count.
    enter(QString::number(server->port()) + "x");
    dialog->Button14->click();
    EXPECT_EQ(message_text(), Messages[513]);
    // The stored settings do not change.
    EXPECT_EQ(window->results_database_port, 3306);
    EXPECT_EQ(window->results_database_server, "localhost");
}

TEST_F(SettingsDatabaseTest, ClosedPortFails)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    enter(QString::number(closed));
    dialog->Button14->click();
    EXPECT_EQ(message_text(), Messages[514]);
}

TEST_F(SettingsDatabaseTest, DialogKeepsRunningWhileAServerDoesNotAnswer)
{
    // Accepts the connection and says nothing until the dialog has let its
    // event loop run twenty times during the test, then hangs up.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    enter(QString::number(mute.serverPort()));
    int ticks_while_testing = 0;
    bool buttons_locked = true;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!dialog->database_test_running())
            return;
        ++ticks_while_testing;
        buttons_locked = buttons_locked && !dialog->Button1->isEnabled() && !dialog->Button14->isEnabled();
        if (ticks_while_testing >= 20 && mute.isListening() && mute.hasPendingConnections()) {
            while (QTcpSocket *c = mute.nextPendingConnection())
                c->abort();
            mute.close();
        }
    });
    ticker.start(10);
    dialog->Button14->click();
    // A blocked dialog sees no tick at all and waits for its own time-out.
    EXPECT_GE(ticks_while_testing, 20);
    EXPECT_TRUE(buttons_locked);
    EXPECT_EQ(message_text(), Messages[514]);
    EXPECT_TRUE(dialog->Button1->isEnabled());
}

} // namespace
