/*
 * Feeds raw frame bytes into a complete main window and checks what comes out on the results grid,
 * in the daily text file, in the long-term file and at the hand-offs to database and exports. The
 * fixture builds the window with a fixed clock and a numbered folder, and publishes it through the
 * global Form1. A typical test puts its settings in place, starts recording, and pushes frames
 * with receive(), which waits until no result is pending, so the checks after it see finished
 * rows. Modal dialogs block the calling code, so a timer that answers them has to be started
 * before the call that opens them.
 */
#include "core/texts/message_texts.h"
#include "core/results/datetime_stamp.h"
#include "app/main_window.h"
#include "core/peripherals/ivrel_udp_input.h"
#include "core/comport/com_port.h"
#include "core/peripherals/station_peripherals.h"
#include "core/ui/results_grid_model.h"
#include "core/database/results_database.h"
#include "exports/results/results_export_rows.h"
#include "exports/ui/form_graph_export.h"
#include "app/station_windows.h"
#include "sim_peripherals.h"
#include "result_frames.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include "exports/ui/form_values.h"
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The fields join without gaps: 3+10=13, 13+10=23, 23+10=33, 33+11=44, 44+4=48, and 48+12=60 is
// the frame length. The peak always ends in ".5", so tests recognise a result by the start of its
// cell: peak 2 is sent as "2.5" and shows as "2." plus decimals. The code is four characters of
// hexadecimal text.
QByteArray frame_with_peak(int peak, const char *code = "0000")
{
    return result_frame(60, {{3, 10, QByteArray::number(peak) + ".5"},
                             {13, 10, "0.25"},
                             {23, 10, "6.125"},
                             {33, 11, "123.456"},
                             {44, 4, code},
                             {48, 12, "SN000123"}});
}

// Answers the coming modal message boxes, one button each, in order.
void answer_boxes(QList<QMessageBox::StandardButton> buttons, QStringList *texts = nullptr)
{
    // The timer has no parent and owns itself: it lives until the last button has been taken from
    // the list. Callers start it just before the blocking call, whose own event loop then runs
    // these ticks.
    auto *poll = new QTimer;
    // Remembers the box already answered, so that a tick arriving while it is still closing does
    // not spend the next button on it. A QPointer turns null when its box is destroyed, so a later
    // box at the same address still counts as new.
    auto answered = std::make_shared<QPointer<QMessageBox>>();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, buttons, texts, answered]() mutable {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered->data())
            return;
        *answered = box;
        if (texts)
            *texts << box->text();
        const auto button = buttons.takeFirst();
        // deleteLater() rather than delete, because this lambda belongs to the timer and still
        // needs its captures for the click below.
        if (buttons.isEmpty())
            poll->deleteLater();
        box->button(button)->click();
    });
    poll->start(5);
}

// Shared fixture. The window's clock is a lambda reading the member now through this, so the
// fixture has to outlive the window; TearDown destroys the window explicitly.
class ResultsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder);
        make_window();
    }
    // A station as it runs after connecting to a sensor with a range of
    // 20 N·m (three decimals) and serial number SN000123.
    void make_window()
    {
        // Destroys the old window before the next one is built, so two never exist together. A
        // test calls make_window() again to play a restart: the files under folder stay,
        // everything held in memory starts afresh.
        window.reset();
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->long_term_file = LongTermResultFile(folder + "/results");
        // Results get their time from here and not from the system clock, which makes file names
        // and time cells predictable. It also means that successive results see the very same
        // time.
        window->results_now = [this] { return now; };
        window->settings.auto_save_results_path = folder;
        // Both parameters are filled in before update_torque_range() is called, standing in for
        // what a connected sensor would have supplied.
        window->calib_params[5].implemented = true;
        window->calib_params[5].Value = 20;
        window->calib_params[6].implemented = true;
        window->calib_params[6].Value = 0x80;
        window->update_torque_range();
        window->findChild<QLabel *>("xlb_serial")->setText("SN000123");
    }
    void TearDown() override
    {
        // The window goes first and the global pointer is cleared afterwards, so no pointer to a
        // destroyed window is left for the next test.
        window.reset();
        Form1 = nullptr;
    }

    // The way of a result from the wire: the receive buffer, the splitter,
    // then the handling after the receive step.
    void receive(const QByteArray &bytes)
    {
        window->inbuffer += bytes;
        // The buffer is moved into the splitter, and whatever that returns becomes the buffer
        // again, the same cycle for one frame or several.
        window->inbuffer = window->parse_string(std::move(window->inbuffer));
        // Handling goes on after parse_string() has returned, hence the wait for the pending count
        // to reach zero. A failed ASSERT here leaves receive() alone, not the calling test, which
        // carries on with its own checks.
        ASSERT_TRUE(brisvane_test::wait_until([this] { return window->pending_results() == 0; }, 30s));
        QApplication::processEvents();
    }
    QString cell(int row, int column) const
    {
        // Reads through the model with the display role, so the result is the text the grid shows,
        // after rounding and formatting.
        return window->results_model->data(window->results_model->index(row, column), Qt::DisplayRole).toString();
    }
    QLineEdit *edit(const char *name) const { return window->findChild<QLineEdit *>(name); }
    void select_rows(std::initializer_list<int> rows)
    {
        auto *selection = window->StringGrid_results->selectionModel();
        // clear() drops the earlier selection, so the given rows replace it instead of adding to
        // it. The Rows flag below widens the one cell at column 0 to its whole row, which
        // selectedRows() needs to report it.
        selection->clear();
        for (int r : rows)
            selection->select(window->results_model->index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> selected_rows() const
    {
        QList<int> rows;
        for (const QModelIndex &i : window->StringGrid_results->selectionModel()->selectedRows())
            rows << i.row();
        // selectedRows() promises no row order; sorting lets tests compare with a plain ascending
        // list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Built from the serial number on the label and the date of the fixed clock. A scan code may
    // be put in front of it, see ScanCodeLabelFollowsPartNumberAndComment.
    QString daily_file() const { return folder + "/SN000123_2024-03-05.txt"; }

    // The counter is static and goes up with each fixture object, so tests run in one process do
    // not find each other's files.
    QString folder = brisvane_test::test_home() + "/station-" + QString::number(++counter);
    QDateTime now{QDate(2024, 3, 5), QTime(14, 7, 9)};
    std::unique_ptr<TForm1> window;
    static inline int counter = 0;
};

} // namespace

TEST_F(ResultsWindow, PageHasItsControlsAndHeader)
{
    QTableView *grid = window->findChild<QTableView *>("StringGrid_results");
    ASSERT_EQ(grid, window->StringGrid_results);
    // 46 columns make 45 the last valid index; the row check in the next test reads that column
    // too.
    EXPECT_EQ(window->results_model->columnCount(), 46);
    EXPECT_EQ(window->results_model->rowCount(), 1) << "an empty grid still has row 1";
    EXPECT_EQ(window->results_model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), Messages[300]);
    EXPECT_EQ(window->results_model->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), Messages[309]);
    EXPECT_TRUE(grid->isColumnHidden(DATECOL));
    EXPECT_TRUE(grid->isColumnHidden(VALIDCOL));
    EXPECT_EQ(grid->columnWidth(7), 149);
    for (const char *name : {"btnresultsplay", "btnresultsstop", "btnclear", "Button2"})
        EXPECT_NE(window->findChild<QPushButton *>(name), nullptr) << name;
    EXPECT_FALSE(window->findChild<QPushButton *>("btnresultsstop")->isEnabled());
    EXPECT_NE(window->findChild<QMenu *>("PopupMenuResults"), nullptr);
    // The page has to be the current tab and the window shown, with events processed, before the
    // layout gives the positions compared below any meaning.
    window->findChild<QTabWidget *>("PageControl1")->setCurrentWidget(window->findChild<QWidget *>("TabSheet2"));
    window->show();
    QApplication::processEvents();
    // The grid sits above the part-data edits.
    EXPECT_LT(grid->mapTo(window.get(), QPoint(0, 0)).y(), edit("ed_result_partno")->mapTo(window.get(), QPoint(0, 0)).y());

    // Changed settings reach the grid and the menu through set_stringgrid_header(). Turning
    // deletion off must leave invalidating available.
    window->settings.results_visible[5] = false;
    window->settings.enable_delete = 0;
    window->set_stringgrid_header();
    EXPECT_TRUE(grid->isColumnHidden(5));
    EXPECT_FALSE(grid->isColumnHidden(6));
    EXPECT_FALSE(window->findChild<QAction *>("Deleteselection1")->isEnabled());
    EXPECT_TRUE(window->findChild<QAction *>("Invalidateselection1")->isEnabled());
}

TEST_F(ResultsWindow, FramesFromTheWireBecomeRowsWhileRecording)
{
    edit("ed_result_partno")->setText("P-1");
    edit("ed_result_partname")->setText("Bolt");
    edit("ed_result_batch")->setText("B7");
    edit("ed_result_comment")->setText("night");
    window->btnresultsplayClick();
    EXPECT_FALSE(window->findChild<QPushButton *>("btnresultsplay")->isEnabled());
    EXPECT_TRUE(window->findChild<QPushButton *>("btnresultsstop")->isEnabled());
    // Set by hand so that the check further down can show that an incoming result resets it.
    window->scanned_toolno = true;

    // One buffer holds leading bytes that belong to no frame and then two frames back to back: the
    // splitter has to skip the first and deliver both of the others.
    receive("noise" + frame_with_peak(12) + frame_with_peak(13, "0012"));
    ASSERT_EQ(window->result_count(), 2);
    EXPECT_EQ(window->findChild<QLabel *>("xlb_num_of_results")->text(), "2");
    // Pairs of column and expected text. The angle-like widths differ on purpose of the check:
    // "123.456" appears rounded as "123.46" in column 7, while "6.125" keeps its three decimals in
    // column 5.
    const std::vector<std::pair<int, QString>> row1{
        {0, "1"},        {1, "2024-03-05"}, {2, "14:07:09"}, {5, "6.125"},  {6, "Nm"},     {7, "123.46"},
        {9, "0x0000"},   {10, ""},          {20, window->live.ext.unit_string}, {21, "P-1"},   {22, "Bolt"},  {23, "B7"},
        {24, "night"},   {25, ""},          {45, "1"},
    };
    for (const auto &[column, text] : row1)
        EXPECT_EQ(cell(0, column), text) << "column " << column;
    EXPECT_EQ(cell(1, 0), "2");
    EXPECT_EQ(cell(1, 9), "0x0012");
    // Both results carry the same clock time, yet their stamps must differ, because the hidden
    // date column is what ties a row to its stored dataset.
    EXPECT_NE(cell(0, DATECOL), cell(1, DATECOL)) << "two results in one millisecond keep their own stamps";
    EXPECT_EQ(window->results_model->data(window->results_model->index(1, 3), Qt::BackgroundRole).value<QColor>(),
              QColor(0xFF, 0xE0, 0xE0));
    EXPECT_FALSE(window->scanned_toolno);
    // The record holds the latest result, here the second frame: its code text "0012" is read as
    // hexadecimal and gives 0x12, which is 18 in decimal.
    EXPECT_EQ(window->database_results.serial, "SN000123");
    EXPECT_EQ(window->database_results.result, 0x12);
    EXPECT_EQ(window->database_results.date, "2024-03-05");
    EXPECT_EQ(window->database_results.time, "14:07:09");

    window->btnresultsstopClick();
    receive(frame_with_peak(14));
    EXPECT_EQ(window->result_count(), 2) << "recording off: no row";
}

TEST_F(ResultsWindow, TimeColumnIsInTheLongTimeFormatAndTheExportReadsItBack)
{
    struct Case {
        QLocale locale;
        const char *shown;
    };
    const Case cases[] = {
        {QLocale::c(), "14:07:09"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2:07:09\u202fPM"},
        {QLocale(QLocale::German, QLocale::Germany), "14:07:09"},
    };
    // Restores the default locale in a destructor, so it also happens when an ASSERT leaves the
    // test early; otherwise later tests would run under the locale of the failed case.
    struct DefaultLocaleBack {
        ~DefaultLocaleBack() { QLocale::setDefault(QLocale::system()); }
    } back;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        // Empties the grid so that row 0 is the result received under this turn's locale.
        window->clear_results();
        window->btnresultsplayClick();
        receive(frame_with_peak(12));
        ASSERT_EQ(window->result_count(), 1);
        const QString shown = cell(0, 2);
        // Some locales put a narrow no-break space before AM/PM.
        EXPECT_TRUE(shown == QString::fromUtf8(c.shown) || QString(shown).replace(QChar(0x202F), ' ') ==
                                                             QString::fromUtf8(c.shown).replace(QChar(0x202F), ' '))
            << shown.toStdString();
        EXPECT_EQ(window->database_results.time, "14:07:09"); // the database's own form
        // Runs while the case's locale is still the default. A cell showing 2:07:09 PM must come
        // out of the export rows as 14:07:09, just like the cells already in 24-hour form.
        const ResultsExportRows rows = build_results_export_rows(window->results.table, true);
        ASSERT_EQ(rows.failure, ResultsExportRows::Failure::none);
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0].value(2).display_text(), "14:07:09");
        window->btnresultsstopClick();
    }
}

TEST_F(ResultsWindow, EveryResultReachesTheDailyFileAndTheHandOffsInOrder)
{
    // Paired with destroy_station_windows() at the end of the test, which runs while the main
    // window still exists.
    create_station_windows();
    const QString exports = folder + "/exports";
    QDir().mkpath(exports);
    window->settings.auto_save_results = 1;
    window->settings.results_database = true;
    window->settings.auto_export_graph = true;
    window->settings.fix_template_graph = true;
    window->settings.export_template_graph = brisvane_test::data_path("exports/graph_template.xlsx");
    // A cycle of two: the second result triggers the results export, and the grid is emptied after
    // it. The third result therefore starts a new cycle as the single row.
    window->settings.export_cycles = 2;
    window->settings.fix_template = true;
    window->settings.export_template = brisvane_test::data_path("exports/results_template.xlsx");
    window->settings.bc_excel_path = exports;
    window->settings.use_cpk = true;
    window->cpk_scan_code = "4711";
    // No database answers here: each row waits in the writer's queue.
    window->settings.results_database_server = "127.0.0.1";
    window->settings.results_database_port = 1;
    // With an hour between attempts the queue is not worked on again during the test, so the
    // waiting count simply rises by one per result.
    window->database_writer->retry_interval = 1h;
    window->curve_chart.series(1).add(10, 1.5); // a curve on the chart for the graph export
    window->curve_chart.series(2).add(0.01, 1.5);
    // After each result: the rows the database writer holds and the workbooks written.
    QStringList steps;
    // Takes a snapshot after a result is completely handled. The two numbers together show that
    // each result was queued once and how many workbooks it added.
    const auto step = [&] {
        steps << QStringLiteral("database %1, %2 files")
                     .arg(window->database_writer->waiting_rows())
                     .arg(QDir(exports).entryList({"*.xlsx"}, QDir::Files).size());
    };
    window->btnresultsplayClick();
    for (int i = 1; i <= 3; ++i) {
        receive(frame_with_peak(i));
        step();
    }
    // Result 1: its graph; result 2: its graph and the cycle's export; result 3: its graph.
    EXPECT_EQ(steps, (QStringList{"database 1, 1 files", "database 2, 3 files", "database 3, 4 files"}));
    EXPECT_EQ(window->result_count(), 1) << "the export cycle cleared the grid";
    EXPECT_EQ(form_values->label("xlb_num_of_results")->text(), "1") << "the values window counts along";
    // One CR LF ends each line, so counting them counts results. Emptying the grid after the cycle
    // takes nothing out of the daily file or the long-term file: both hold three.
    EXPECT_EQ(brisvane_test::read_file(daily_file()).count("\r\n"), 3);
    EXPECT_EQ(window->long_term_file.restore_result_datasets("4711").size(), 3u);

    // Recording off: the grid stays, the files and hand-offs still see the result.
    window->btnresultsstopClick();
    // The fourth result adds its graph, 4+1=5 files, and no results export, since it never became
    // a row of the grid.
    steps.clear();
    receive(frame_with_peak(4));
    step();
    EXPECT_EQ(window->result_count(), 1);
    EXPECT_EQ(steps, (QStringList{"database 4, 5 files"}));
    EXPECT_EQ(brisvane_test::read_file(daily_file()).count("\r\n"), 4);
    destroy_station_windows();
}

TEST_F(ResultsWindow, WithoutAnExportTheCycleThrowsNothingAway)
{
    // Same cycle length as in the test before, but with no export set up. Emptying the grid
    // depends on an export and not on the count alone: all three rows must stay, where the other
    // test ends with one.
    window->settings.export_cycles = 2;
    window->btnresultsplayClick();
    for (int i = 1; i <= 3; ++i)
        receive(frame_with_peak(i));
    EXPECT_EQ(window->result_count(), 3);
}

TEST_F(ResultsWindow, DialogOfAHandOffLeavesTheReceiveStepRunning)
{
    // Automatic graph export without a fixed template: the export dialog
    // opens after each result and waits for the operator.
    create_station_windows();
    window->settings.auto_export_graph = true;
    window->settings.auto_save_results = 1;
    window->curve_chart.series(1).add(10, 1.5);
    window->btnresultsplayClick();
    int dialogs = 0;
    bool receive_step_ran_inside = false;
    // Starts at -1 so that a watcher that never ran cannot be mistaken for an empty queue.
    int pending_inside = -1;
    // Declared after the locals its lambda captures by reference, so it is destroyed before them
    // even when an ASSERT returns early.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The dialog runs its own event loop inside the hand-off of a result, and this tick is
        // executed from that loop. Until the dialog is really on screen there is nothing to press.
        if (QApplication::activeModalWidget() != Form_graph_export() || !Form_graph_export()->isVisible())
            return;
        // The second frame is fed in at the first dialog alone. Doing it at each one would produce
        // a new result, and with it a new dialog, without end.
        if (++dialogs == 1) {
            // A tick while the dialog is open: the receive part is free and
            // takes the next result off the line.
            window->inbuffer += frame_with_peak(2);
            EXPECT_FALSE(window->timer_running);
            window->OnFireTimer();
            // An empty buffer proves that the tick took the frame although the first result is
            // still being handled. The frame is then pending but not yet a row, which the count of
            // 1 below confirms.
            receive_step_ran_inside = window->inbuffer.isEmpty();
            QApplication::processEvents();
            pending_inside = window->pending_results();
        }
        // Closes the dialog and lets the first hand-off finish; the second result follows and
        // opens the dialog again, hence two dialogs in all.
        Form_graph_export()->Button3->click();
    });
    watch.start(5);
    receive(frame_with_peak(1));
    ASSERT_TRUE(brisvane_test::wait_until([&] { return window->result_count() == 2 && dialogs == 2; }, 30s));
    EXPECT_TRUE(receive_step_ran_inside);
    EXPECT_EQ(pending_inside, 1) << "the second result waits for the first one's dialog";
    EXPECT_EQ(cell(0, 3).left(2), "1.");
    EXPECT_EQ(cell(1, 3).left(2), "2.");
    // The order on the grid is the order of arrival, and the stamps rise strictly although the
    // clock stands still.
    EXPECT_LT(window->results_date(0), window->results_date(1));
    EXPECT_EQ(brisvane_test::read_file(daily_file()).count("\r\n"), 2);
    watch.stop();
    destroy_station_windows();
}

TEST_F(ResultsWindow, NewResultLeavesTheOperatorsSelectionAlone)
{
    window->btnresultsplayClick();
    for (int i = 1; i <= 3; ++i)
        receive(frame_with_peak(i));
    EXPECT_EQ(selected_rows(), (QList<int>{2})) << "an untouched grid follows its last row";

    // Row 0 is not the last row, so this counts as the operator's own choice, and the fourth
    // result must not move it.
    select_rows({0});
    receive(frame_with_peak(4));
    EXPECT_EQ(selected_rows(), (QList<int>{0}));

    // Delete selection deletes what the operator selected, not the newest row.
    window->Deleteselection1Click();
    // Peak 1 is gone and peaks 2, 3 and 4 remain. The first row now shows peak 2, and the number
    // column is counted anew from 1.
    ASSERT_EQ(window->result_count(), 3);
    EXPECT_EQ(cell(0, 3).left(2), "2.");
    EXPECT_EQ(cell(0, 0), "1");

    // Row 2 is the last of three here. When the next result arrives as row 3, the selection moves
    // along with it.
    select_rows({2});
    receive(frame_with_peak(5));
    EXPECT_EQ(selected_rows(), (QList<int>{3})) << "the last row was selected: the selection follows";
}

TEST_F(ResultsWindow, DeleteAndInvalidateSelectionsRewriteTheLongTermFile)
{
    // Long-term results are kept per scan code; reading them back with "4711" finds what was
    // received while that code was set.
    window->settings.use_cpk = true;
    window->cpk_scan_code = "4711";
    window->btnresultsplayClick();
    for (int i = 1; i <= 8; ++i)
        receive(frame_with_peak(i));
    ASSERT_EQ(window->long_term_file.restore_result_datasets("4711").size(), 8u);

    // Rows 2, 3 and 4 hold peaks 3, 4 and 5. Peaks 1, 2, 6, 7 and 8 stay, so row 2 then shows peak
    // 6 and the numbers run from 1 to 5 without a gap.
    select_rows({2, 3, 4});
    window->Deleteselection1Click();
    ASSERT_EQ(window->result_count(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(cell(r, 0), QString::number(r + 1));
    EXPECT_EQ(cell(2, 3).left(2), "6.");
    auto stored = window->long_term_file.restore_result_datasets("4711");
    ASSERT_EQ(stored.size(), 5u);
    // Compares the file with the grid by date stamp, position by position: the right datasets were
    // removed and the order was kept.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(get_hex_datetime(stored[size_t(r)].date_time), cell(r, DATECOL));

    // Invalidating keeps the row and its dataset and changes the flag in both places; on the grid
    // the text is also struck through. Row 1 between the two serves as the untouched neighbour.
    select_rows({0, 3});
    window->Invalidateselection1Click();
    EXPECT_EQ(cell(0, VALIDCOL), "0");
    EXPECT_EQ(cell(1, VALIDCOL), "1");
    EXPECT_EQ(cell(3, VALIDCOL), "0");
    EXPECT_TRUE(window->results_model->data(window->results_model->index(3, 3), Qt::FontRole).value<QFont>().strikeOut());
    stored = window->long_term_file.restore_result_datasets("4711");
    EXPECT_FALSE(stored[0].valid);
    EXPECT_TRUE(stored[1].valid);
    EXPECT_FALSE(stored[3].valid);

    // Works on the last row, index 4 of five, whatever is selected; rows 0 and 3 were selected
    // before.
    window->findChild<QPushButton *>("Button2")->click(); // "Invalidate Last Result"
    EXPECT_EQ(cell(4, VALIDCOL), "0");
    EXPECT_FALSE(window->long_term_file.restore_result_datasets("4711")[4].valid);
}

TEST_F(ResultsWindow, StoredResultsComeBackIdenticalAfterARestart)
{
    window->settings.use_cpk = true;
    window->cpk_scan_code = "4711";
    edit("ed_result_partno")->setText("4711");
    window->btnresultsplayClick();
    // The third result carries a non-zero code and the second is invalidated next, so the
    // comparison covers more than plain good rows.
    for (int i = 1; i <= 4; ++i)
        receive(frame_with_peak(i, i == 3 ? "0001" : "0000"));
    select_rows({1});
    window->Invalidateselection1Click();
    // Copies of the rows, since make_window() destroys the window that holds the table.
    std::vector<ResultRow> before;
    for (int r = 0; r < 4; ++r)
        before.push_back(window->results.table.row(r));

    make_window();
    window->settings.use_cpk = true;
    window->cpk_scan_code = "4711";
    edit("ed_result_partno")->setText("4711");
    // Saving is turned on for the second window, before the reload. That gives the final check its
    // meaning: a reload treated like new results would create the daily file.
    window->settings.auto_save_results = 1;
    window->restore_result_datasets();
    ASSERT_EQ(window->result_count(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(window->results.table.row(r), before[size_t(r)]) << "row " << r;
    EXPECT_FALSE(window->results_on) << "recording is as it was";
    EXPECT_FALSE(QFile::exists(daily_file())) << "reloading writes no result file";
}

// The results folder cannot be made (a file stands where it must go): the
// result stays on the grid and the status bar says why it is not kept.
TEST_F(ResultsWindow, AResultsFolderThatCannotBeMadeIsTold)
{
    QFile blocker(folder + "/blocked");
    // Opening for writing creates an empty plain file. No folder can then be made beneath that
    // path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window->long_term_file = LongTermResultFile(folder + "/blocked/results");
    window->settings.use_cpk = true;
    window->cpk_scan_code = "4711";
    window->btnresultsplayClick();
    receive(frame_with_peak(1));
    EXPECT_EQ(window->result_count(), 1);
    window->parse_string({}); // the tick shows the note
    EXPECT_EQ(window->status_panel(0)->text(),
              "cannot create folder " + QDir::toNativeSeparators(folder + "/blocked/results"));
}

TEST_F(ResultsWindow, ClearAsksAndDeletesTheLongTermFileOnlyOnYes)
{
    window->settings.use_cpk = true;
    window->cpk_scan_code = "4711";
    window->btnresultsplayClick();
    receive(frame_with_peak(1));
    const QString stored = window->long_term_file.path_for("4711");
    ASSERT_TRUE(QFile::exists(stored));

    // Answering No to the first question ends the matter: one button is enough, and the grid keeps
    // its row.
    answer_boxes({QMessageBox::No});
    window->btnclearClick();
    EXPECT_EQ(window->result_count(), 1);

    QStringList asked;
    // Two separate questions, in this order: clear the grid, then delete the long-term file. Yes
    // and No empties the grid, down to its one blank row, and leaves the file in place.
    answer_boxes({QMessageBox::Yes, QMessageBox::No}, &asked);
    window->btnclearClick();
    EXPECT_EQ(asked, (QStringList{Messages[7], Messages[24]}));
    EXPECT_EQ(window->result_count(), 0);
    EXPECT_EQ(window->results_model->rowCount(), 1);
    EXPECT_TRUE(QFile::exists(stored));

    // Puts a row back on the grid before clearing again, this time with Yes to both questions.
    receive(frame_with_peak(2));
    answer_boxes({QMessageBox::Yes, QMessageBox::Yes});
    window->btnclearClick();
    EXPECT_FALSE(QFile::exists(stored));
}

TEST_F(ResultsWindow, FullGridRefusesTheResultWithAMessageButKeepsItInTheFile)
{
    window->settings.auto_save_results = 1;
    window->btnresultsplayClick();
    ResultRow row;
    row[0] = "x";
    // Fills the table directly, as sending that many frames would take far longer. The model
    // learns nothing of such appends, hence the reset() after the loop.
    for (int i = 0; i < ResultsTable::max_rows; ++i)
        window->results.table.append(row, i);
    window->results_model->reset();
    receive(frame_with_peak(1));
    EXPECT_EQ(window->result_count(), ResultsTable::max_rows);
    // The message does not block: receive() returned without anybody pressing a button, and the
    // box is still there as a child of the window.
    EXPECT_NE(window->findChild<QMessageBox *>("results_grid_full"), nullptr);
    EXPECT_EQ(brisvane_test::read_file(daily_file()).count("\r\n"), 1);
}

TEST_F(ResultsWindow, DailyFileFailureIsToldOnceAndRetried)
{
    window->settings.auto_save_results = 1;
    // The folder does not exist yet, and saving does not create it. Recording is never started in
    // this test, so the file is written independently of the grid.
    window->settings.auto_save_results_path = folder + "/missing";
    receive(frame_with_peak(1));
    receive(frame_with_peak(2));
    EXPECT_EQ(window->findChildren<QMessageBox *>("result_file_message").size(), 1);
    QDir().mkpath(folder + "/missing");
    receive(frame_with_peak(3));
    // One line for three results: the third is written once the folder exists, and the two that
    // failed earlier are not added afterwards.
    EXPECT_EQ(brisvane_test::read_file(folder + "/missing/SN000123_2024-03-05.txt").count("\r\n"), 1);
}

TEST_F(ResultsWindow, ScanCodeLabelFollowsPartNumberAndComment)
{
    auto *caption = window->findChild<QLabel *>("xlb_result_comment");
    auto *scan_code = window->findChild<QLabel *>("xlb_scancode");
    // The window is never shown here, so isVisible() would be false throughout. isVisibleTo()
    // tells whether the label would appear if the window did.
    auto shown = [&] { return caption->isVisibleTo(window.get()); };
    EXPECT_FALSE(shown());
    edit("ed_result_partno")->setText("BC-4711");
    EXPECT_TRUE(shown());
    EXPECT_EQ(scan_code->text(), "BC-4711");
    // Either edit is enough to show the caption, but the scan code text comes from the part number
    // alone: with just a comment it is empty.
    edit("ed_result_partno")->clear();
    edit("ed_result_comment")->setText("c");
    EXPECT_TRUE(shown());
    EXPECT_EQ(scan_code->text(), "");
    edit("ed_result_comment")->clear();
    EXPECT_FALSE(shown());

    // The label is the record's scan code and, when so configured, the
    // prefix of the daily file; one that is no plain file name writes none.
    window->settings.auto_save_results = 1;
    window->settings.start_result_with_scancode = 1;
    edit("ed_result_partno")->setText("4711");
    receive(frame_with_peak(1));
    EXPECT_EQ(window->database_results.scancode, "4711");
    EXPECT_TRUE(QFile::exists(folder + "/4711_SN000123_2024-03-05.txt"));
    // This name would lead out of the results folder. The one file counted below is that of the
    // previous result; subfolders are not included in the count.
    edit("ed_result_partno")->setText("../x");
    receive(frame_with_peak(2));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

TEST_F(ResultsWindow, RowsPaintByResultCodeAndSelection)
{
    window->findChild<QTabWidget *>("PageControl1")->setCurrentWidget(window->findChild<QWidget *>("TabSheet2"));
    window->show();
    window->btnresultsplayClick();
    receive(frame_with_peak(1, "0000"));
    receive(frame_with_peak(2, "0012"));
    receive(frame_with_peak(3, "0000"));
    // Gives all cases in one picture: row 0 selected with code 0, row 1 selected with another
    // code, row 2 not selected.
    select_rows({0, 1});
    QTableView *grid = window->StringGrid_results;
    QApplication::processEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    auto color_at_row = [&](int row) {
        const QRect cell = grid->visualRect(window->results_model->index(row, 1));
        // Samples three pixels in from the left at half height, away from the top edge where the
        // frame is looked for. The cell rectangle is in viewport coordinates, which match the
        // picture's pixels at a device pixel ratio of 1.
        return QColor(shot.pixel(cell.left() + 3, cell.center().y()));
    };
    EXPECT_EQ(color_at_row(0), QColor(0xD0, 0xFF, 0xD0)) << "code 0, selected";
    EXPECT_EQ(color_at_row(1), QColor(0xFF, 0xD0, 0xD0)) << "other code, selected";
    EXPECT_EQ(color_at_row(2), QColor(0xE0, 0xFF, 0xE0)) << "code 0";
    // Selected rows are also framed in their hue, so the selection shows on any screen.
    auto top_edge = [&](int row) {
        const QRect cell = grid->visualRect(window->results_model->index(row, 1));
        return QColor(shot.pixel(cell.center().x(), cell.top()));
    };
    EXPECT_EQ(top_edge(0), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(top_edge(1), QColor(0xC0, 0x00, 0x00));
    EXPECT_NE(top_edge(2), QColor(0x00, 0x80, 0x00));
}

TEST_F(ResultsWindow, ToolControllerResultsGoIntoTheResultsRows)
{
    SimToolController controller;
    window->settings.ivrel = true;
    window->settings.ivrel_wait = 10;
    window->settings.ivrel_connection = 1;
    window->settings.ivrel_type = 0;
    window->settings.ivrel_in_port = 0; // any free port
    window->peripherals_connecting();
    ASSERT_TRUE(window->ivrel_in_socket->is_open());
    // With port 0 the system picks the port, so the number to send to can be asked for only once
    // the socket is open.
    const quint16 port = window->ivrel_in_socket->local_port();
    window->btnresultsplayClick();
    TdValues t;
    t.result = 6;
    t.torque = 3;
    t.angle = 4;

    // A telegram before the result waits for it and fills its row.
    ASSERT_TRUE(controller.send_udp(td_telegram(t), port));
    // The telegram arrives through the event loop, so the test waits until it is held for pairing
    // before it sends the result.
    ASSERT_TRUE(brisvane_test::wait_until([&] { return window->ivrel_pairing.ivrel_result_valid; }, 30s));
    receive(frame_with_peak(1));
    EXPECT_EQ(cell(0, 27), "6");
    // Used up by the first result; if it stayed valid, the next result would take the same
    // telegram.
    EXPECT_FALSE(window->ivrel_pairing.ivrel_result_valid);

    // One after the result goes into that result's row at once.
    receive(frame_with_peak(2));
    t.result = 4;
    ASSERT_TRUE(controller.send_udp(td_telegram(t), port));
    ASSERT_TRUE(brisvane_test::wait_until([&] { return cell(1, 27) == "4"; }, 30s));
    EXPECT_EQ(cell(0, 27), "6");
    window->peripherals_disconnect();
}

TEST_F(ResultsWindow, NewScanCodeEmptiesTheGridAndReloadsItsLongTermResults)
{
    window->settings.use_cpk = true;
    window->cpk_scan_code = "4711";
    window->btnresultsplayClick();
    for (int i = 1; i <= 3; ++i)
        receive(frame_with_peak(i));
    // Setting the member directly changes where results are stored but does not touch the grid, so
    // the fourth result joins the three already there.
    window->cpk_scan_code = "other";
    receive(frame_with_peak(9));
    ASSERT_EQ(window->result_count(), 4);

    // The scanner reports the part code again: the grid empties and takes
    // that code's long-term results.
    window->settings.bc_parameter = false;
    // The carriage return ends the scan and is not part of the code. Three rows come back, peaks 1
    // to 3; peak 9 was stored under "other" and stays away.
    window->comport_barcodeReceiveCallBack("4711\r");
    EXPECT_EQ(window->cpk_scan_code, "4711");
    ASSERT_EQ(window->result_count(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(cell(r, 3).left(2), QString::number(r + 1) + ".");
}
