// Exports while the simulated sensor keeps sending: export cycles and the
// graph export with its PDF after every result.

#include "export_test_tools.h"
#include "exports/ui/form_export.h"
#include "exports/ui/form_graph_export.h"

#include "support/station_with_sim.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace export_test;
using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Puts the simulated sensor and the export helpers into one fixture. The tests send a result, wait
// until it is in the daily file and nothing is pending, and only then look at the grid and the
// exported files.
class ExportsWithSensor : public brisvane_test::StationWithSim, public StationExports {
public:
    void SetUp() override
    {
        // A fatal assertion inside a helper leaves only that helper, so SetUp has to ask for it
        // and stop by itself.
        start_station(on_pty());
        if (HasFatalFailure())
            return;
        prepare_exports(*window);
        window->settings.auto_save_results = 1;
        window->settings.auto_save_results_path = folder + "/daily";
        // The folder is made before the sensor connects, so it is there when the first result is
        // saved.
        QDir().mkpath(window->settings.auto_save_results_path);
        connect_serial();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(window->results_on);
        window->findChild<QLineEdit *>("ed_result_partno")->setText("P-9");
    }
    // GoogleTest calls this even when SetUp stopped early, hence the check for the window. The
    // sensor is disconnected first so that no new result arrives while the exports are brought to
    // an end; the base class comes last.
    void TearDown() override
    {
        if (window)
            window->BtnDisconnectClick();
        finish_exports();
        StationWithSim::TearDown();
    }
    // Counts the line ends over all files of the folder, so the name of a daily file does not
    // matter. The tests expect the sum to equal the number of results sent: one line per result
    // and no heading.
    int daily_lines() const
    {
        int lines = 0;
        for (const QString &name : QDir(window->settings.auto_save_results_path).entryList(QDir::Files))
            lines += int(brisvane_test::read_file(window->settings.auto_save_results_path + "/" + name).count("\r\n"));
        return lines;
    }
};

// The station keeps up with the sensor's curves at the program's own pace.
class ExportsWithSensorInRealTime : public ExportsWithSensor {
public:
    // Set in the constructor because SetUp runs after it and already starts the station.
    ExportsWithSensorInRealTime() { real_time = true; }
};

} // namespace

TEST_F(ExportsWithSensor, ExportCyclesOfThreeLeaveTheSeventhResultInTheGrid)
{
    // Seven results are two full cycles and one left over: the exports come after the third and
    // the sixth result and clear the grid each time.
    window->settings.export_cycles = 3;
    window->settings.fix_template = true;
    window->settings.export_template = brisvane_test::data_path("exports/results_template.xlsx");
    for (int i = 1; i <= 7; ++i) {
        sensor_sim::Result r;
        // The peak tells the results apart in the files: the first export starts with 1.5, the
        // second with 4.5, and 7.5 stays in the grid.
        r.peak = i + 0.5;
        r.average = i;
        r.angle = 10 * i;
        r.serial = "SIM000000001";
        sim->send_result(r);
        ASSERT_TRUE(wait_until([&] { return daily_lines() == i && window->pending_results() == 0; }, 30000ms)) << i;
    }
    const QStringList written = files("*.xlsx");
    ASSERT_EQ(written.size(), 2) << written.join(", ").toStdString();
    EXPECT_EQ(window->result_count(), 1);
    EXPECT_EQ(window->results.table.row(0)[3].left(3), "7.5") << "the seventh result";

    const auto csv = csv_of({folder + "/" + written[0], folder + "/" + written[1]});
    ASSERT_EQ(csv.size(), 2u);
    // The test does not assume which of the two files comes first. Each must start with 1.5 or 4.5
    // and exactly one with 1.5, so the other has to be the 4.5 one.
    int first = 0;
    for (const auto &[name, rows] : csv) {
        EXPECT_EQ(at(rows, 6, 1), "3") << name.toStdString() << ": three rows";
        first += at(rows, 4, 4) == "1.5" ? 1 : 0;
        EXPECT_TRUE(at(rows, 4, 4) == "1.5" || at(rows, 4, 4) == "4.5") << name.toStdString();
        EXPECT_EQ(at(rows, 1, 8), "P-9");
    }
    EXPECT_EQ(first, 1);
}

TEST_F(ExportsWithSensorInRealTime, GraphExportWithPdfAfterEachResultLosesNoResultNorSample)
{
    window->settings.auto_export_graph = true;
    window->settings.fix_template_graph = true;
    window->settings.export_template_graph = brisvane_test::data_path("exports/graph_template.xlsx");
    window->settings.pdf_create = 1;
    // Each PDF takes a while, as LibreOffice's start does, so they are
    // still being made while the next tightenings arrive.
    qputenv("BRISVANE_OFFICE_STAND_IN_DELAY_MS", "500");
    window->btnplayClick();
    // A start counts from its settling time; the sensor's first tightening
    // comes after it, as an operator's would.
    ASSERT_TRUE(wait_until([&] { return window->recording_started(); }, 30000ms));

    constexpr int tightenings = 4;
    for (int i = 1; i <= tightenings; ++i) {
        // 300 samples at 1 ms take 0.3 s, less than the 500 ms delay set for each PDF, so the
        // queue falls behind the sensor.
        sensor_sim::TighteningPlan plan;
        plan.peak = 10 + i;
        plan.samples = 300;
        plan.interval_code = 1; // 1 ms
        sim->tighten(plan);
        // The next tightening starts as soon as this one's result is in,
        // while LibreOffice is still making the PDFs of the earlier ones.
        ASSERT_TRUE(wait_until([&] { return window->result_count() == i && window->pending_results() == 0; }, 60000ms))
            << i;
        EXPECT_EQ(window->curve_chart.series(2).count(), 300u) << "every sample of curve " << i;
        EXPECT_EQ(window->recorder.err_count, 0);
        // The workbook must be there as soon as the result is processed; only the PDF is left to
        // the queue.
        EXPECT_EQ(files("*.xlsx").size(), i);
    }
    // Without this check the test could pass with every PDF finished in between, and would then
    // say nothing about exports that overlap with the sensor.
    EXPECT_GT(station_pdf_queue().pending(), 0) << "PDFs were still being made while the sensor sent";
    ASSERT_TRUE(wait_until([&] { return station_pdf_queue().pending() == 0; }, 600s));
    // Removed only after the queue is empty, so every PDF was made with the delay and later tests
    // in the process run without it.
    qunsetenv("BRISVANE_OFFICE_STAND_IN_DELAY_MS");
    EXPECT_EQ(files("*.pdf").size(), tightenings);
    EXPECT_EQ(daily_lines(), tightenings);
    EXPECT_EQ(notice_text(), QString());

    const QStringList written = files("*.xlsx");
    const auto csv = csv_of({folder + "/" + written.last()});
    const auto &rows = csv.begin()->second;
    EXPECT_EQ(at(rows, 1, 3), "Nm");
    // The samples start in row 4, so sample 300 is in row 4 + 299. Its time of 0.3 shows that the
    // first sample counts as 0.001, not 0.
    EXPECT_EQ(at(rows, 4 + 299, 3), "0.3") << "time of the 300th sample";
    EXPECT_EQ(at(rows, 4 + 301, 1), "End");
}

TEST_F(ExportsWithSensor, AnExportCycleWhileTheOperatorsExportWindowIsOpenClearsNoResult)
{
    // No fixed template: the cycle would show the export window, which the
    // operator already has open.
    window->settings.export_cycles = 3;
    // Hands back the outcome instead of asserting, so the caller decides between ASSERT before the
    // window is open and EXPECT while it is.
    const auto send = [&](int i) {
        sensor_sim::Result r;
        r.peak = i + 0.5;
        r.serial = "SIM000000001";
        sim->send_result(r);
        return wait_until([&] { return daily_lines() == i && window->pending_results() == 0; }, 30000ms);
    };
    ASSERT_TRUE(send(1));
    bool checked = false;
    // The timer fires once the event loop runs again, which happens inside the window opened by
    // the click below. The checks use EXPECT because a fatal assertion would leave the lambda
    // before reject(), and the window would stay open.
    QTimer::singleShot(0, form_export(), [&] {
        EXPECT_TRUE(form_export()->isVisible());
        EXPECT_TRUE(send(2));
        EXPECT_TRUE(send(3)) << "the third result reaches the cycle";
        EXPECT_EQ(window->result_count(), 3);
        EXPECT_TRUE(notice_text().startsWith("The export window is open")) << notice_text().toStdString();
        checked = true;
        form_export()->reject();
    });
    window->findChild<QPushButton *>("btnexport")->click();
    // Shows that the lambda ran; without it, a window that never opened would go unnoticed.
    EXPECT_TRUE(checked);
    EXPECT_EQ(window->result_count(), 3) << "nothing was exported, nothing cleared";
    EXPECT_TRUE(files("*.xlsx").isEmpty());
}

TEST_F(ExportsWithSensor, TheAutomaticGraphExportLeavesTheOperatorsGraphExportWindowAlone)
{
    window->settings.auto_export_graph = true;
    window->settings.fix_template_graph = true;
    window->settings.export_template_graph = brisvane_test::data_path("exports/graph_template.xlsx");
    window->btnplayClick();
    ASSERT_TRUE(wait_until([&] { return window->recording_started(); }, 30000ms));
    // Like the real-time test, this waits for the result count and for nothing pending. An export
    // that belongs to the result is then done or skipped, and the number of files can be compared
    // right away.
    const auto tighten = [&](int i) {
        sensor_sim::TighteningPlan plan;
        plan.peak = 10 + i;
        plan.samples = 100;
        sim->tighten(plan);
        return wait_until([&] { return window->result_count() == i && window->pending_results() == 0; }, 15000ms);
    };
    ASSERT_TRUE(tighten(1));
    ASSERT_EQ(files("*.xlsx").size(), 1) << "exported after the result";

    bool checked = false;
    QTimer::singleShot(0, Form_graph_export(), [&] {
        EXPECT_TRUE(Form_graph_export()->isVisible());
        EXPECT_TRUE(tighten(2));
        // Still the one file of the first tightening: the second result arrived, but its export
        // was skipped while the window was open.
        EXPECT_EQ(files("*.xlsx").size(), 1);
        // Template and export_multiple are state of the window itself, so the automatic export
        // must not write its own choice there while the operator is using it.
        EXPECT_TRUE(Form_graph_export()->fix_template.isEmpty()) << "the operator's window keeps its choice";
        EXPECT_FALSE(Form_graph_export()->export_multiple);
        EXPECT_TRUE(notice_text().startsWith("The graph export window is open")) << notice_text().toStdString();
        checked = true;
        Form_graph_export()->reject();
    });
    window->findChild<QPushButton *>("btnsaveExcel")->click();
    EXPECT_TRUE(checked);
}
