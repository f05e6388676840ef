#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"
#include "support/mariadb_server.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using brisvane_test::MariaDbServer;

namespace {

// The database page's Test Connection button against a real server.
class SettingsDatabaseTest : public brisvane_test::WithMariaDb<> {
protected:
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
    // Presses Test Connection and waits for its answer.
    void test_connection()
    {
        dialog->Button14->click();
        ASSERT_TRUE(brisvane_test::wait_until([&] { return !dialog->database_test_running(); }, std::chrono::seconds(30)));
    }

    std::unique_ptr<TForm1> window;
    Tform_settings *dialog = nullptr;
};

TEST_F(SettingsDatabaseTest, EntriesOfARunningServerConnect)
{
    // The port text is read as the test reads it: leading digits count.
    enter(QString::number(server->port()) + "x");
    test_connection();
    EXPECT_EQ(message_text(), Messages[513]);
    // The stored settings do not change.
    EXPECT_EQ(window->settings.results_database_port, 3306);
    EXPECT_EQ(window->settings.results_database_server, "localhost");
}

TEST_F(SettingsDatabaseTest, ClosedPortFails)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    enter(QString::number(closed));
    test_connection();
    // The driver's reason follows: a server that is not there.
    EXPECT_TRUE(message_text().startsWith(Messages[514] + "\n")) << message_text().toStdString();
    EXPECT_GT(message_text().size(), Messages[514].size() + 1);
}

TEST_F(SettingsDatabaseTest, WrongPasswordNamesTheDriversReason)
{
    enter(QString::number(server->port()));
    dialog->ed_results_database_password->setText("wrong");
    test_connection();
    EXPECT_TRUE(message_text().startsWith(Messages[514] + "\n")) << message_text().toStdString();
    EXPECT_TRUE(message_text().contains("Access denied")) << message_text().toStdString();
}

// The box of the test belongs to the dialog: modal to it (Enter answers the
// box, not the dialog), and closed with it.
TEST_F(SettingsDatabaseTest, FailureBoxIsModalToTheDialogAndClosesWithIt)
{
    enter(QString::number(server->port()));
    dialog->ed_results_database_password->setText("wrong");
    test_connection();
    QPointer<QMessageBox> box = dialog->message_box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), dialog);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    dialog->Button2->click();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return box.isNull(); }, std::chrono::seconds(5)));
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
    test_connection();
    // A blocked dialog sees no tick at all and waits for its own time-out.
    EXPECT_GE(ticks_while_testing, 20);
    EXPECT_TRUE(buttons_locked);
    EXPECT_TRUE(message_text().startsWith(Messages[514])) << message_text().toStdString();
    EXPECT_TRUE(dialog->Button1->isEnabled());
}

// The dialog goes while its test waits for a host that never answers: the
// test's answer opens no box later, and the buttons work at the next opening.
TEST_F(SettingsDatabaseTest, TestEndsWithTheDialog)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    enter(QString::number(silent.serverPort()));
    dialog->database_test().login_timeout_seconds = 1;
    dialog->Button14->click();
    ASSERT_TRUE(dialog->database_test_running());
    dialog->reject();
    EXPECT_FALSE(dialog->database_test_running());
    EXPECT_TRUE(dialog->Button1->isEnabled());
    EXPECT_TRUE(dialog->Button14->isEnabled());
    // Longer than the login time-out: the late answer says nothing.
    brisvane_test::wait_until([] { return false; }, std::chrono::seconds(2));
    EXPECT_TRUE(dialog->findChildren<QMessageBox *>().isEmpty());
}

} // namespace
