// A result from the simulated sensor through the station without any window:
// the station's tick reads it, the station records it (grid row, daily
// result file, long-term dataset, a row of the results database) and tells
// it by signal.
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/station.h"

#include "sensor_sim.h"
#include "support/mariadb_server.h"
#include "support/test_support.h"
#include "support/tick_paced_clock.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using brisvane_test::MariaDbServer;
using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Brings a whole station up against a simulated sensor and a MariaDB server, with the results
// folder, the queue file and the clock in the test's hands. The member order matters: settings is
// built before station, which is constructed from it, and sim is declared last and so destroyed
// first. A test may still change settings after SetUp, and the station goes by the new value.
class ResultsThroughStation : public brisvane_test::WithMariaDb<> {
protected:

    void SetUp() override
    {
        // The tests compare exact row counts in the database, so rows left by an earlier test have
        // to go first.
        ASSERT_TRUE(server->clear_results());
        sensor_sim::SimOptions options;
        options.pty = true;
        sim = std::make_unique<sensor_sim::SensorSim>(options);
        QString error;
        ASSERT_TRUE(sim->start(&error)) << error.toStdString();

        folder = brisvane_test::test_home() + "/results";
        QDir().mkpath(folder);
        settings.auto_save_results = 1;
        settings.auto_save_results_path = folder;
        settings.use_cpk = true;
        settings.results_database = true;
        settings.results_database_type = 0;
        settings.results_database_server = server->server();
        settings.results_database_port = server->port();
        settings.results_database_name = server->database();
        settings.results_database_username = server->username();
        settings.results_database_password = server->password();

        ResultHandler &results = station.result_handler;
        // The wall time is fixed so that the checks can spell out the date in the daily file's
        // name and the database time 14:07:09. Two results then share one time, yet their stamps
        // must still differ.
        results.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        results.long_term_file = LongTermResultFile(folder + "/long_term");
        results.database_writer.queue_path = folder + "/queue.txt";
        results.database_writer.retry_interval = 100ms;
        results.set_recording(true); // Start Recording Results
        // What the Results page holds: the part's scan code and the comment.
        results.inputs.context.scan_code_label = "P-7";
        results.inputs.scan_code = "P-7";
        results.inputs.long_term_code = "P-7";
        results.inputs.unit_string = "Nm";
        results.inputs.comment = "shift 2";
        results.open_database();

        station.set_clock(clock);
        // The clock moves only where a test moves it: ticks may come fast.
        station.heartbeat().set_interval(brisvane_test::fast_tick_ms);
        station.heartbeat().start();
        station.start_connect(sim->pty_path());
        // The connect goes on after start_connect returns. Frames are sent only once its sequence
        // has ended and timer2 is enabled, so that the station reads them as results.
        ASSERT_TRUE(wait_until([&] { return station.timer2_enabled && !station.link.sequence_running(); }, 30s));
        // Copied after the wait, when the connect sequence has ended. The daily file is named
        // after this serial.
        results.inputs.serial = station.link.serial_number; // the serial number label
    }

    void TearDown() override
    {
        // Stopped first, so that no tick comes upon a link that is being taken down.
        station.heartbeat().stop();
        station.disconnect_sensor();
    }

    // Only peak and code vary; the other values are fixed because the database check writes them
    // out. -0.5, 6.125 and 123.5 are exact in binary, so they come back as the same short texts.
    static sensor_sim::Result result(double peak, int code)
    {
        sensor_sim::Result r;
        r.peak = peak;
        r.minimum = -0.5;
        r.average = 6.125;
        r.angle = 123.5;
        r.serial = "SIM000000001";
        r.result_code = code;
        return r;
    }
    QString daily_file() const
    {
        // With false the scan code P-7 stays out of the name, which becomes
        // SIM000000001_2024-03-05.txt.
        const auto name = ResultTextFile::file_name({folder, false}, "P-7", "SIM000000001", QDate(2024, 3, 5));
        return QDir(folder).filePath(name.value_or(QString()));
    }

    QString folder;
    StationSettings settings;
    ManualClock clock;
    Station station{settings};
    std::unique_ptr<sensor_sim::SensorSim> sim;
};

TEST_F(ResultsThroughStation, ResultBecomesSignalRowFileLineAndDatabaseRow)
{
    ResultHandler &results = station.result_handler;
    // The spies are attached before the frames go out, since a signal sent earlier would not be
    // counted.
    QSignalSpy arriving(&results, &ResultHandler::result_arriving);
    QSignalSpy recorded(&results, &ResultHandler::result_recorded);
    sim->send_raw(sensor_sim::result_frame(result(12.345, 0x12)));
    sim->send_raw(sensor_sim::result_frame(result(7.5, 0)));
    ASSERT_TRUE(wait_until([&] { return recorded.count() == 2; }, 30s));
    EXPECT_EQ(arriving.count(), 2);
    EXPECT_EQ(results.pending(), 0);

    // The signal carries the row as it is on the grid.
    const auto first = recorded.at(0).at(0).value<ResultRecorder::Outcome>();
    EXPECT_TRUE(first.row_added);
    // The grid shows the code as four hex digits; the database row further down holds the same
    // 0x12 in decimal, as 18.
    EXPECT_EQ(first.row[9], "0x0012");
    ASSERT_EQ(results.recorder.table.result_count(), 2);
    EXPECT_EQ(results.recorder.table.row(0)[3].toDouble(), 12.345);
    EXPECT_EQ(results.recorder.table.row(1)[3].toDouble(), 7.5);
    EXPECT_EQ(results.recorder.table.row(0)[1], "2024-03-05");
    EXPECT_LT(results.recorder.table.results_date(0), results.recorder.table.results_date(1)) << "stamps are unique";
    EXPECT_EQ(results.database_results.serial, "SIM000000001");
    EXPECT_EQ(results.database_results.time, "14:07:09");

    // The daily file: a line per result.
    const QByteArray daily = brisvane_test::read_file(daily_file());
    EXPECT_EQ(daily.count("\r\n"), 2) << daily_file().toStdString();
    EXPECT_TRUE(daily.contains("shift 2"));

    // The long-term datasets of the scan code, under the rows' stamps.
    const auto stored = results.long_term_file.restore_result_datasets("P-7");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].date_time, results.recorder.table.results_date(0));

    // The database rows, in order, written off the tick.
    ASSERT_TRUE(wait_until(
        [&] { return results.database_writer.waiting_rows() == 0 && server->results_rows().size() >= 2; }, 30s));
    // The wait is content with two rows or more, so the exact count here is what catches a result
    // written twice.
    const QStringList rows = server->results_rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("P-7\tSIM000000001\t2024-03-05\t14:07:09\tNm\t12.345\t-0.5\t6.125\t123.5\t18\t"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("P-7\tSIM000000001\t2024-03-05\t14:07:09\tNm\t7.5\t")) << rows[1].toStdString();
}

TEST_F(ResultsThroughStation, ResultWhileNotRecordingIsStillFiledAndWritten)
{
    // Recording off: no grid row, but the daily file and the database keep
    // every result.
    ResultHandler &results = station.result_handler;
    results.set_recording(false);
    QSignalSpy recorded(&results, &ResultHandler::result_recorded);
    sim->send_raw(sensor_sim::result_frame(result(3.25, 0)));
    // result_recorded is sent for a result without a grid row as well, so the test can wait on it;
    // row_added tells the two cases apart.
    ASSERT_TRUE(wait_until([&] { return recorded.count() == 1; }, 30s));
    EXPECT_FALSE(recorded.at(0).at(0).value<ResultRecorder::Outcome>().row_added);
    EXPECT_EQ(results.recorder.table.result_count(), 0);
    EXPECT_EQ(brisvane_test::read_file(daily_file()).count("\r\n"), 1);
    ASSERT_TRUE(wait_until([&] { return server->results_rows().size() == 1; }, 30s));
}

TEST_F(ResultsThroughStation, UnwritableDailyFileIsToldOnceAndTheResultGoesOn)
{
    ResultHandler &results = station.result_handler;
    // This folder does not exist, and it is set after the station was built, so the station has to
    // read the setting when a result arrives.
    settings.auto_save_results_path = folder + "/missing/folder";
    QSignalSpy failed(&results, &ResultHandler::result_file_failed);
    QSignalSpy recorded(&results, &ResultHandler::result_recorded);
    sim->send_raw(sensor_sim::result_frame(result(1, 0)));
    sim->send_raw(sensor_sim::result_frame(result(2, 0)));
    ASSERT_TRUE(wait_until([&] { return recorded.count() == 2; }, 30s));
    // Both results belong to the same daily file, and its failure is told for the first of them
    // only.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith(folder + "/missing/folder/"));
    // The failed file holds back neither the grid rows nor the database rows.
    EXPECT_EQ(results.recorder.table.result_count(), 2);
    ASSERT_TRUE(wait_until([&] { return server->results_rows().size() == 2; }, 30s));
}

} // namespace
