/*
 * Sends results from a simulated sensor through the running station and reads them back from a
 * MariaDB server, checking content, order and that rows outlast an outage. A result reaches the
 * window over the serial link, waits in the queue of database_writer and leaves it once the server
 * answers and the settings have the database switched on. The tests stop the server, close the
 * station or turn the switch between these stages, and watch waiting_rows() and results_rows() as
 * the two ends of the path.
 */
#include "app/main_window.h"
#include "core/database/results_database.h"

#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"

#include "support/mariadb_server.h"
#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using brisvane_test::MariaDbServer;
using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// The station with its tick running, connected over a pty to the simulated
// sensor, writing every result into a private MariaDB server through the
// settings of its database page.
class DatabaseFromTheSensor : public brisvane_test::WithMariaDb<brisvane_test::StationWithSim> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server->start()) << server->error().toStdString();
        // rows_in_database() compares the total number of rows, so rows left by an earlier test
        // would spoil the count.
        ASSERT_TRUE(server->clear_results());
        start_station_shown(on_pty()); // start-up: settings read, link disconnected
        // A fatal assertion inside a called function returns only from that function, so SetUp has
        // to stop here itself before it uses the window.
        ASSERT_FALSE(HasFatalFailure());
        window->settings.results_database = true;
        window->settings.results_database_type = 0;
        window->settings.results_database_server = server->server();
        window->settings.results_database_port = server->port();
        window->settings.results_database_name = server->database();
        window->settings.results_database_username = server->username();
        window->settings.results_database_password = server->password();
        // The link opens last, so that no result can arrive before the database settings are in
        // place.
        connect_serial();
    }
    void prepare_window() override
    {
        window->database_writer->retry_interval = 100ms;
        // A fixed clock gives the date and time that row_of() expects in the rows.
        window->results_now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    }
    static sensor_sim::Result result(double peak)
    {
        sensor_sim::Result r;
        r.peak = peak;
        r.minimum = -0.5;
        r.average = 6.125;
        r.angle = 123.5;
        r.serial = "SIM000000001";
        // Shown in the rows as decimal 18.
        r.result_code = 0x12;
        return r;
    }
    // The row of result(peak) as the server shows it, without the external
    // channel's unit (which follows the status records).
    static QString row_of(double peak, const QString &scancode = QString())
    {
        // The ten zeros at the end are the fields that result() leaves unset.
        return scancode + "\tSIM000000001\t2024-03-05\t14:07:09\tNm\t" + QString::number(peak) +
               "\t-0.5\t6.125\t123.5\t18\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0";
    }
    static QStringList without_unit(QStringList rows)
    {
        // Cuts the row at its last tab, which removes the unit column: "3.5\t1\t2.25\tNm" becomes
        // "3.5\t1\t2.25".
        for (QString &row : rows)
            row = row.left(row.lastIndexOf('\t'));
        return rows;
    }
    bool rows_in_database(int count)
    {
        // The server is asked only while nothing waits in the queue.
        return wait_until(
                   [&] {
                       // Waiting ends at count rows or more, and the comparison after it demands
                       // exactly count. With three rows where two are expected, the wait ends at
                       // once and the result is false, so duplicates are caught.
                       return window->database_writer->waiting_rows() == 0 && server->results_rows().size() >= count;
                   },
                   30s) &&
               server->results_rows().size() == count;
    }
    QLabel *waiting_label() const { return window->findChild<QLabel *>("database_waiting"); }

};

TEST_F(DatabaseFromTheSensor, ResultsBecomeRowsAsTheSensorSentThem)
{
    // Another display unit: the database still gets N·m.
    window->SelectUnit(5); // In.lbs
    // With a factor of 1 a converted value would look the same as an unconverted one, and the rows
    // would prove nothing.
    ASSERT_NE(window->unit_factor, 1.0);
    // The quotes would end a string literal if the text were pasted into the SQL statement. It has
    // to come back unchanged as plain data.
    const QString code = "O'Brien \"7\"'); drop table results; --";
    window->findChild<QLineEdit *>("ed_result_partno")->setText(code);
    sensor_sim::Result full = result(12.345);
    full.max_speed = 1500;
    full.min_speed = 10.5;
    full.avg_speed = 700.25;
    full.max_power = 12.5;
    full.avg_power = 6.25;
    full.clamping_angle = 45.5;
    full.ext_max = 3.5;
    full.ext_min = 1;
    full.ext_avg = 2.25;
    sim->send_result(full);
    sim->send_raw(sensor_sim::result_frame(result(0.125), 60));
    ASSERT_TRUE(rows_in_database(2)) << server->results_rows().join('\n').toStdString();
    const QStringList rows = without_unit(server->results_rows());
    EXPECT_EQ(rows[0], code + "\tSIM000000001\t2024-03-05\t14:07:09\tNm\t12.345\t-0.5\t6.125\t123.5\t18\t1500\t10.5\t"
                              "700.25\t12.5\t0\t6.25\t45.5\t3.5\t1\t2.25");
    EXPECT_EQ(rows[1], row_of(0.125, code));
    EXPECT_EQ(server->query("select count(*) from results").value(0), "2") << "the table is still there";
}

TEST_F(DatabaseFromTheSensor, ServerStoppedWhileResultsArriveLosesNoneAndTheLinkPolls)
{
    sim->send_result(result(1));
    // The first row is written before the outage, which is why 19 rows and not 20 wait later.
    ASSERT_TRUE(rows_in_database(1));

    server->stop();
    constexpr int total = 20;
    int sent = 1;
    QTimer stream;
    QObject::connect(&stream, &QTimer::timeout, [&] {
        // Counts before it compares: the timeouts send results 2 to 20, and the next one stops the
        // timer.
        if (++sent <= total)
            sim->send_result(result(sent));
        else
            stream.stop();
    });
    stream.start(20);
    // All results must have passed through the window before the polls are counted, so that the
    // figures below describe a steady outage.
    ASSERT_TRUE(wait_until([&] { return window->result_count() == total && window->pending_results() == 0; }, 30s));
    const quint64 ticks = window->ticks();
    const int polls = sim->count_of("RR");
    ASSERT_TRUE(wait_until([&] { return sim->count_of("RR") > polls + 20; }, 10s)) << "the link keeps polling";
    EXPECT_GT(window->ticks(), ticks);
    EXPECT_EQ(window->link_lost_messages_shown(), 0);
    EXPECT_EQ(window->database_writer->waiting_rows(), total - 1);
    // isVisibleTo() asks for the label's own state relative to the window, whether or not the
    // window itself is on screen.
    EXPECT_TRUE(waiting_label()->isVisibleTo(window.get()));
    EXPECT_EQ(waiting_label()->text(), QString("Database: %1 waiting").arg(total - 1));
    const auto notices = window->findChildren<QMessageBox *>("database_message");
    ASSERT_EQ(notices.size(), 1) << "one notice for the whole outage";
    EXPECT_FALSE(notices[0]->isModal());
    EXPECT_TRUE(notices[0]->text().startsWith("Error writing to database!"));

    ASSERT_TRUE(server->start()) << server->error().toStdString();
    ASSERT_TRUE(rows_in_database(total)) << server->results_rows().join('\n').toStdString();
    // Result i + 1 carries the peak i + 1, so comparing row by row shows the order as well as the
    // completeness.
    const QStringList rows = without_unit(server->results_rows());
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(rows[i], row_of(i + 1)) << "row " << i;
    EXPECT_TRUE(wait_until([&] { return !waiting_label()->isVisibleTo(window.get()); }, 30s));
}

TEST_F(DatabaseFromTheSensor, RowsQueuedAtCloseArriveAfterTheStationStartsAgain)
{
    server->stop();
    for (int i = 1; i <= 3; ++i)
        sim->send_result(result(i));
    // All three rows must be in the queue before closing; a result still on its way over the link
    // would not be among the rows stored.
    ASSERT_TRUE(wait_until([&] { return window->database_writer->waiting_rows() == 3; }, 30s));
    close_station(); // the settings are stored with the queue

    ASSERT_TRUE(server->start()) << server->error().toStdString();
    reopen_station(); // start-up reads the settings and the queue
    ASSERT_TRUE(rows_in_database(3)) << server->results_rows().join('\n').toStdString();
    EXPECT_EQ(without_unit(server->results_rows()), (QStringList{row_of(1), row_of(2), row_of(3)}));
}

// Switched off in the settings, the database is neither written nor tried:
// rows an earlier run queued wait, with no notice, and go out once the
// settings dialog switches it on again.
TEST_F(DatabaseFromTheSensor, SwitchedOffKeepsQueuedRowsUntriedUntilSwitchedOn)
{
    server->stop();
    for (int i = 1; i <= 3; ++i)
        sim->send_result(result(i));
    ASSERT_TRUE(wait_until([&] { return window->database_writer->waiting_rows() == 3; }, 30s));
    // Switched off only after the rows are queued, so that the next start finds rows waiting with
    // the database off.
    window->settings.results_database = false;
    close_station(); // the switch is stored with the settings

    reopen_station();
    ASSERT_FALSE(window->settings.results_database);
    // qWait() keeps the event loop running, so a retry timer would get its chance to fire; a plain
    // sleep would hold it back and prove nothing.
    QTest::qWait(1000); // ten retry intervals with the server down
    EXPECT_EQ(window->database_writer->failed_tries(), 0);
    EXPECT_TRUE(window->findChildren<QMessageBox *>("database_message").isEmpty());
    ASSERT_TRUE(server->start()) << server->error().toStdString();
    // A reachable server alone must not set the rows moving while the switch is off.
    QTest::qWait(500);
    EXPECT_TRUE(server->results_rows().isEmpty());
    EXPECT_EQ(window->database_writer->waiting_rows(), 3);

    // Queued before btn_setClick(), so that the clicks run in the event loop while the dialog is
    // open. The setting is expected to be changed by the time that call returns.
    QTimer::singleShot(0, form_settings(), [] {
        form_settings()->findChild<QCheckBox *>("cb_results_database")->setChecked(true);
        form_settings()->Button1->click();
    });
    window->btn_setClick();
    ASSERT_TRUE(window->settings.results_database);
    ASSERT_TRUE(rows_in_database(3)) << server->results_rows().join('\n').toStdString();
    EXPECT_EQ(without_unit(server->results_rows()), (QStringList{row_of(1), row_of(2), row_of(3)}));
    // The rows went out without one failed try being reported since the station was reopened.
    EXPECT_TRUE(window->findChildren<QMessageBox *>("database_message").isEmpty());
}

} // namespace
