#include "core/texts/message_texts.h"
#include "core/ui/graph_view.h"
#include "app/main_window.h"
#include "core/ui/results_grid_model.h"

#include "support/station_with_sim.h"
#include "support/test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// The station with its tick running, connected over a pty to the simulated
// sensor, automatic saving of results into a private folder.
struct ResultsFromTheSensor : brisvane_test::StationWithSim {
    QString folder = brisvane_test::test_home() + "/daily-" + QString::number(++counter);
    static inline int counter = 0;

    void SetUp() override
    {
        QDir().mkpath(folder);
        make_sim(on_pty());
        // The external channel measures force, as the station takes it to
        // before the first status record: a result's external unit is then
        // the same whether a status record came before it or not.
        sim->set_value("ext_kind", "F");
        prepare_sensor(*sim);
        start_station();
        if (HasFatalFailure())
            return;
        window->settings.auto_save_results = 1;
        window->settings.auto_save_results_path = folder;
        connect_serial();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(window->results_on) << "auto_results starts recording after connecting";
    }
    virtual void prepare_sensor(sensor_sim::SensorSim &) {}
    QByteArray daily_files() const
    {
        QByteArray all;
        for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
            all += brisvane_test::read_file(folder + "/" + name);
        return all;
    }
    QString cell(int row, int column) const { return window->results.table.row(row)[size_t(column)]; }
};

} // namespace

TEST_F(ResultsFromTheSensor, EachFrameLengthGivesItsRowAndTheGoldenDailyFile)
{
    window->results_now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    window->findChild<QLineEdit *>("ed_result_comment")->setText("shift;2");
    sensor_sim::Result r;
    r.peak = 12.345;
    r.minimum = -0.5;
    r.average = 6.125;
    r.angle = 123.456;
    r.serial = "SIM000000001";
    r.max_speed = 1500;
    r.min_speed = 10.5;
    r.avg_speed = 700.25;
    r.max_power = 12.5;
    r.min_power = 0;
    r.avg_power = 6.25;
    r.clamping_angle = 45.5;
    r.ext_max = 3.5;
    r.ext_min = 1;
    r.ext_avg = 2.25;
    int code = 0;
    for (int length : sensor_sim::result_lengths) {
        r.result_code = code;
        code = code ? code * 3 : 0x12;
        sim->send_raw(sensor_sim::result_frame(r, length));
    }
    ASSERT_TRUE(wait_until([&] { return window->result_count() == 4 && window->pending_results() == 0; }, 30000ms));

    // Frame length -> the texts of columns 3..20.
    const QStringList rows[] = {
        {"12.345", "-0.500", "6.125", "Nm", "123.46", "°", "0x0000", "", "", "", "", "", "", "", "", "", "", "mN"},
        {"12.345", "-0.500", "6.125", "Nm", "123.46", "°", "0x0012", "1500.00", "10.50", "700.25", "12.500",
         "0.000", "6.250", "", "", "", "", "mN"},
        {"12.345", "-0.500", "6.125", "Nm", "123.46", "°", "0x0036", "1500.00", "10.50", "700.25", "12.500",
         "0.000", "6.250", "45.500", "", "", "", "mN"},
        {"12.345", "-0.500", "6.125", "Nm", "123.46", "°", "0x00A2", "1500.00", "10.50", "700.25", "12.500",
         "0.000", "6.250", "45.500", "3500", "1000", "2250", "mN"},
    };
    for (int row = 0; row < 4; ++row) {
        for (int column = 3; column <= 20; ++column)
            EXPECT_EQ(cell(row, column), rows[row][column - 3]) << "row " << row << " column " << column;
        EXPECT_EQ(cell(row, 24), "shift;2") << "the grid keeps the comment as typed";
    }
    // A ";" in the comment is written as "," so no field shifts.
    if (qEnvironmentVariableIsSet("BRISVANE_WRITE_GOLDEN")) {
        QFile golden(brisvane_test::data_path("results/sim_daily.txt"));
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(daily_files());
    }
    EXPECT_EQ(daily_files(), brisvane_test::read_file(brisvane_test::data_path("results/sim_daily.txt")));
}

TEST_F(ResultsFromTheSensor, EachResultTakesTheExternalUnitOfTheLastStatusRecord)
{
    window->findChild<QPushButton *>("btnGraphmerival")->click(); // the overlay shown
    auto *external = window->findChild<QLabel *>("xlb_ext_torque");
    ASSERT_TRUE(external);
    sensor_sim::Result r;
    r.serial = "SIM000000001";
    r.ext_max = 1;
    int rows = 0;
    auto unit_of_next_result = [&] {
        sim->send_result(r);
        ++rows;
        EXPECT_TRUE(wait_until([&] { return window->result_count() == rows && window->pending_results() == 0; }, 30000ms));
        return cell(rows - 1, 20);
    };
    auto overlay_title = [&] { return window->Chart1->yAxis2->label(); };

    // A status record with a force channel: the stored force unit (index 0).
    ASSERT_TRUE(wait_until([&] { return external->text().endsWith(" mN"); }, 30000ms)) << external->text().toStdString();
    EXPECT_EQ(unit_of_next_result(), "mN");
    EXPECT_EQ(overlay_title(), Messages[47] + " [mN]");

    // The sensor reports a torque channel: the stored torque unit, for the
    // next result and the overlay alike.
    sim->set_value("ext_kind", "T");
    ASSERT_TRUE(wait_until([&] { return external->text().endsWith(" mNm"); }, 30000ms)) << external->text().toStdString();
    EXPECT_EQ(unit_of_next_result(), "mNm");
    EXPECT_EQ(overlay_title(), Messages[46] + " [mNm]");

    // Back to force; then records too short for the external block, which
    // take the channel as torque.
    sim->set_value("ext_kind", "F");
    ASSERT_TRUE(wait_until([&] { return external->text().endsWith(" mN"); }, 30000ms)) << external->text().toStdString();
    EXPECT_EQ(unit_of_next_result(), "mN");
    sim->set_value("status_length", "190");
    ASSERT_TRUE(wait_until([&] { return overlay_title() == Messages[46] + " [mNm]"; }, 30000ms)) << overlay_title().toStdString();
    EXPECT_EQ(unit_of_next_result(), "mNm");
    EXPECT_EQ(cell(0, 20), "mN") << "a row keeps the unit it was made with";
}

TEST_F(ResultsFromTheSensor, ThousandStreamedResultsAppearOnceInGridAndDailyFile)
{
    constexpr int total = 1000;
    int sent = 0;
    QTimer stream;
    // Twenty results every 10 ms, while the station polls status records.
    QObject::connect(&stream, &QTimer::timeout, [&] {
        for (int i = 0; i < 20 && sent < total; ++i, ++sent) {
            sensor_sim::Result r;
            r.peak = sent;
            r.serial = "SIM000000001";
            r.result_code = sent % 5 ? 0 : 1;
            sim->send_result(r);
        }
        if (sent == total)
            stream.stop();
    });
    stream.start(10);
    ASSERT_TRUE(wait_until([&] { return window->result_count() == total && window->pending_results() == 0; }, 30000ms))
        << window->result_count() << " results in the grid";

    std::multiset<double> in_grid;
    for (int row = 0; row < total; ++row) {
        in_grid.insert(cell(row, 3).toDouble());
        EXPECT_EQ(cell(row, 0), QString::number(row + 1));
    }
    std::multiset<double> in_file;
    const QList<QByteArray> lines = daily_files().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.isEmpty())
            in_file.insert(line.split(';').at(1).trimmed().toDouble());
    }
    std::multiset<double> expected;
    for (int i = 0; i < total; ++i)
        expected.insert(i);
    EXPECT_EQ(in_grid, expected);
    EXPECT_EQ(in_file, expected);
    std::set<QString> stamps;
    for (int row = 0; row < total; ++row)
        stamps.insert(cell(row, DATECOL));
    EXPECT_EQ(stamps.size(), size_t(total)) << "every result has a stamp of its own";
}

namespace {

// A sensor whose range (calibration parameters 5 and 6) is not known, as
// in a burst of results right after a reconnect.
struct ResultsBeforeTheRangeIsKnown : ResultsFromTheSensor {
    void prepare_sensor(sensor_sim::SensorSim &s) override
    {
        s.model().calib[5].implemented = false;
        s.model().calib[6].implemented = false;
    }
};

} // namespace

TEST_F(ResultsBeforeTheRangeIsKnown, ResultsKeepTheDecimalsTheSensorSent)
{
    window->results_now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    sensor_sim::Result r;
    r.peak = 12.345;
    r.minimum = -0.5;
    r.average = 6.125;
    r.serial = "SIM000000001";
    sim->send_result(r);
    ASSERT_TRUE(wait_until([&] { return window->result_count() == 1 && window->pending_results() == 0; }, 30000ms));
    ASSERT_FALSE(window->torque_scale.range_known());
    EXPECT_EQ(cell(0, 3), "12.345");
    EXPECT_EQ(cell(0, 4), "-0.500");
    EXPECT_EQ(cell(0, 5), "6.125");
    EXPECT_TRUE(daily_files().contains("12.345")) << daily_files().toStdString();
}

namespace {

// A sensor whose serial number answer is blank, as when results come before
// the serial number is known: the header panel shows none.
struct ResultsWithoutASerialNumber : ResultsFromTheSensor {
    void prepare_sensor(sensor_sim::SensorSim &s) override { s.model().serial.clear(); }
};

} // namespace

// The daily file is named by the serial number the header panel shows; with
// none, the name is "_" and the date, and no result is lost.
TEST_F(ResultsWithoutASerialNumber, GoIntoTheDailyFileOfTheDateAlone)
{
    window->results_now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    ASSERT_TRUE(window->findChild<QLabel *>("xlb_serial")->text().trimmed().isEmpty());
    sensor_sim::Result r;
    r.peak = 12.345;
    sim->send_result(r);
    ASSERT_TRUE(wait_until([&] { return window->result_count() == 1 && window->pending_results() == 0; }, 30000ms));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"_2024-03-05.txt"});
    EXPECT_TRUE(daily_files().contains("12.345")) << daily_files().toStdString();
}
