// The results export through the station's window: the Export button and its
// dialog, the automatic export of other programs, with LibreOffice reading
// what was written.

#include "export_test_tools.h"
#include "exports/results/results_export_values.h"
#include "exports/ui/form_export.h"
#include "station/results/result_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace export_test;
using namespace std::chrono_literals;

namespace {

QByteArray frame_with_peak(const QByteArray &peak, const char *code = "0000")
{
    // Each entry reads as start, width and text: 3 + 10 = 13, 13 + 10 = 23 and so on up to 48 + 12
    // = 60, so the fields join without gaps and end with the frame. A changed width has to move
    // all the starts after it.
    return result_frame(60, {{3, 10, peak},
                             {13, 10, "0.25"},
                             {23, 10, "6.125"},
                             {33, 11, "123.456"},
                             {44, 4, code},
                             {48, 12, "SN000123"}});
}

// Gives the station known sensor data, result fields and targets, then feeds it result frames
// through the same parser the program's input buffer goes through. The template folder starts
// empty; each test copies in what it needs.
class ResultsExport : public StationWithExports {
public:
    void SetUp() override
    {
        StationWithExports::SetUp();
        window->calib_params[5].implemented = true;
        window->calib_params[5].Value = 20;
        window->calib_params[6].implemented = true;
        window->calib_params[6].Value = 0x80;
        window->update_torque_range();
        window->findChild<QLabel *>("xlb_serial")->setText("SN000123");
        window->findChild<QLabel *>("xlb_sensor_type")->setText("TT50");
        // These texts come back in row 1 of the exported workbook, and part number and batch also
        // name the unattended files, as in P-17_B2_ and the date. Changing them changes
        // expectations in several tests.
        edit("ed_result_partno")->setText("P-17");
        edit("ed_result_partname")->setText("Hinge");
        edit("ed_result_batch")->setText("B2");
        edit("ed_result_comment")->setText("night shift");
        window->settings.program_language = "English";
        // Targets and deviations all differ, so a value written to another one's cell is noticed.
        window->target1 = 10.5;
        window->deviation1 = 0.0909;
        window->target2 = 2;
        window->deviation2 = 0.05;
        window->btnresultsplayClick();
        // The connect command enables the button.
        window->findChild<QPushButton *>("btnexport")->setEnabled(true);
        form_export()->templates_folder = folder + "/templates";
        QDir().mkpath(form_export()->templates_folder);
    }
    QLineEdit *edit(const char *name) const { return window->findChild<QLineEdit *>(name); }
    void receive(const QByteArray &bytes)
    {
        window->inbuffer += bytes;
        // What parse_string returns becomes the buffer again, so bytes it hands back stand in
        // front of the next ones.
        window->inbuffer = window->parse_string(std::move(window->inbuffer));
        // Rows may reach the grid after parsing, so tests that touch rows by index need this wait.
        // A failed ASSERT leaves just this helper; the test itself goes on.
        ASSERT_TRUE(brisvane_test::wait_until([this] { return window->pending_results() == 0; }, 30s));
    }
    void invalidate_rows(std::initializer_list<int> rows)
    {
        auto *selection = window->StringGrid_results->selectionModel();
        // Clears what an earlier call selected, or those rows would be invalidated too. Row
        // indexes count from 0.
        selection->clear();
        for (int r : rows)
            selection->select(window->StringGrid_results->model()->index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        window->Invalidateselection1Click();
    }
    void click_export() { window->findChild<QPushButton *>("btnexport")->click(); }
    void copy_template(const QString &to)
    {
        // Fails if `to` exists already, since QFile::copy does not overwrite.
        ASSERT_TRUE(QFile::copy(brisvane_test::data_path("exports/results_template.xlsx"), to)) << to.toStdString();
    }
};

} // namespace

TEST_F(ResultsExport, ManualExportWritesRowsNamedValuesAndThePdfBesideIt)
{
    for (const char *peak : {"1.5", "2.5", "3.5"})
        receive(frame_with_peak(peak));
    // Index 1 is the frame with 2.5, so 1.5 and 3.5 remain for the export.
    invalidate_rows({1});
    copy_template(form_export()->templates_folder + "/results_template.xlsx");
    copy_template(form_export()->templates_folder + "/~$results_template.xlsx"); // a lock file
    copy_template(form_export()->templates_folder + "/Other.xlsm");
    // Both questions are switched on and opening is made to fail, which gives four boxes: a
    // question and a failure for the spreadsheet, then the same for the PDF.
    window->settings.excel_ask = 1;
    window->settings.pdf_create = 1;
    window->settings.pdf_ask = 1;
    open_succeeds = false;
    // This one PDF of the station's is made by LibreOffice itself.
    station_pdf_queue().program = brisvane_test::real_office_program();
    // The program set here does not reach the next test: prepare_exports clears it in each SetUp.
    ASSERT_FALSE(station_pdf_queue().program.isEmpty()) << "LibreOffice is not installed";

    const QString out = folder + "/manual.xlsx";
    ModalScript script;
    // A failed ASSERT in a step returns from the step only. Button2 is then not pressed and the
    // test ends through the script's timeout.
    script.then(form_export(), [&](QWidget *) {
              ASSERT_EQ(form_export()->xComboBoxTemplate->count(), 2) << "the lock file is not listed";
              EXPECT_EQ(form_export()->xComboBoxTemplate->itemText(0), form_export()->templates_folder + "/results_template.xlsx");
              EXPECT_FALSE(form_export()->cb_invalidated->isChecked());
              form_export()->Button2->click();
          })
        .file(out)
        .box(QMessageBox::Yes)  // open the spreadsheet?
        .box(QMessageBox::Ok)   // the system could not open it
        .box(QMessageBox::Yes)  // open the PDF?
        .box(QMessageBox::Ok)   // neither that
        .then(form_export(), [](QWidget *) { form_export()->Button3->click(); });
    click_export();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done(); }, 120s));
    // Message 8 is there twice, once for each file that could not be opened.
    EXPECT_EQ(script.texts, (QStringList{Messages[11], Messages[8], Messages[97], Messages[8]}));
    // The replaced open function records the path before it reports failure, so both attempts are
    // listed.
    EXPECT_EQ(opened, (QStringList{out, folder + "/manual.pdf"}));
    EXPECT_TRUE(brisvane_test::read_file(folder + "/manual.pdf").startsWith("%PDF"));
    EXPECT_EQ(window->result_count(), 3) << "a manual export leaves the grid";

    const auto csv = csv_of({out})["manual.xlsx"];
    // Named values in row 1, in the template's order.
    EXPECT_EQ(at(csv, 1, 1), "English");
    EXPECT_EQ(at(csv, 1, 3), login_user_name());
    EXPECT_EQ(at(csv, 1, 4), "SN000123");
    EXPECT_EQ(at(csv, 1, 5), "TT50");
    EXPECT_EQ(at(csv, 1, 6), "night shift");
    EXPECT_EQ(at(csv, 1, 7), "B2");
    EXPECT_EQ(at(csv, 1, 8), "P-17");
    EXPECT_EQ(at(csv, 1, 9), "Hinge");
    // Column 10 is the first deviation, column 11 its target, and column 13 the second target.
    EXPECT_EQ(at(csv, 1, 10), "0.0909");
    EXPECT_EQ(at(csv, 1, 11), "10.5");
    EXPECT_EQ(at(csv, 1, 13), "2");
    // The two valid rows, numbered 1 and 2, then the sums over them.
    EXPECT_EQ(at(csv, 4, 1), "1");
    EXPECT_EQ(at(csv, 4, 4), "1.5");
    // The row with 3.5 is third in the grid but numbered 2: the numbers count exported rows.
    EXPECT_EQ(at(csv, 5, 1), "2");
    EXPECT_EQ(at(csv, 5, 4), "3.5");
    EXPECT_EQ(at(csv, 4, 7), "Nm");
    // 123.456 in the frame, rounded to two decimals.
    EXPECT_EQ(at(csv, 4, 8), "123.46");
    EXPECT_EQ(at(csv, 4, 10), "0");
    EXPECT_EQ(at(csv, 4, 11), "") << "no speed in a 60-byte result";
    EXPECT_EQ(at(csv, 4, 22), "TRUE");
    EXPECT_EQ(at(csv, 4, 23), "P-17");
    EXPECT_EQ(at(csv, 4, 26), "night shift");
    // The template's row below the data moved down to row 6, after the two rows 4 and 5.
    EXPECT_EQ(at(csv, 6, 1), "Sum");
    // 1.5 + 3.5 = 5; with the invalidated 2.5 it would be 7.5.
    EXPECT_EQ(at(csv, 6, 4), "5");
    EXPECT_EQ(at(csv, 6, 5), "2");
}

// Each case spoils the grid in its own way and expects its own message, with no file left behind.
// The file name is asked for before the failure shows, so the script answers a file dialog in both
// cases.
TEST_F(ResultsExport, RowsThatCannotBeExportedWriteNothing)
{
    struct Case {
        const char *name;
        std::function<void(ResultsExport &)> grid;
        int message;
    };
    const Case cases[] = {
        {"an empty torque cell", [](ResultsExport &t) { t.window->results.table.set_cell(1, 3, ""); }, 9},
        {"every row invalidated", [](ResultsExport &t) { t.invalidate_rows({0, 1}); }, 6},
    };
    // Copied once for both cases, as a second copy to the same name would fail.
    copy_template(form_export()->templates_folder + "/results_template.xlsx");
    for (const Case &c : cases) {
        // Drops the rows the previous case emptied or invalidated; each case starts from two valid
        // results.
        window->clear_results();
        receive(frame_with_peak("1.5"));
        receive(frame_with_peak("2.5"));
        c.grid(*this);
        const QString out = folder + "/" + c.name + ".xlsx";
        ModalScript script;
        script.then(form_export(), [](QWidget *) { form_export()->Button2->click(); })
            .file(out)
            .box(QMessageBox::Ok)
            .then(form_export(), [](QWidget *) { form_export()->Button3->click(); });
        click_export();
        ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done(); }, 20s)) << c.name;
        ASSERT_EQ(script.texts.size(), 1) << c.name;
        EXPECT_TRUE(script.texts[0].startsWith(Messages[c.message])) << c.name << ": " << script.texts[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << c.name;
    }
    // Only plain files directly in the folder are counted, so the template subfolders do not
    // disturb this.
    EXPECT_TRUE(files("*").isEmpty()) << "nothing partial is left";
}

TEST_F(ResultsExport, SaveDialogProposesTheTemplatesFormat)
{
    receive(frame_with_peak("1.5"));
    // The names are chosen against the alphabet: sorted by name alone, the .xlsm file would come
    // first.
    copy_template(form_export()->templates_folder + "/a.xlsm");
    copy_template(form_export()->templates_folder + "/b.xlsx");
    // Declared before the script, which keeps a pointer to it in its steps.
    QStringList suffixes;
    ModalScript script;
    for (int i = 0; i < 2; ++i) {
        // `i` is captured by value because the step runs long after the loop. The empty path
        // cancels each file dialog once its suffix is noted, which leads back to the export dialog
        // for the next round.
        script.then(form_export(), [i](QWidget *) {
                  form_export()->xComboBoxTemplate->setCurrentIndex(i);
                  form_export()->Button2->click();
              })
            .file(QString(), &suffixes);
    }
    script.then(form_export(), [](QWidget *) { form_export()->Button3->click(); });
    click_export();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done(); }, 20s));
    // The .xlsx files are listed before the .xlsm files.
    EXPECT_EQ(suffixes, (QStringList{"xlsx", "xlsm"}));
}

// Another program asks for the export, so no window may wait for an answer. Files are named from
// part number, batch and date, and a name already taken gets a number.
TEST_F(ResultsExport, DataExchangeExportsWithoutQuestionsUnderNamesOfTheirOwn)
{
    for (const char *peak : {"1.5", "2.5"})
        receive(frame_with_peak(peak));
    window->settings.fix_template = true;
    window->settings.export_template = brisvane_test::data_path("exports/results_template.xlsx");
    window->settings.pdf_create = 1;
    window->settings.excel_ask = 1; // not asked: nobody may be at the screen
    window->settings.pdf_ask = 1;

    // Two requests in a row would give the same name, so the second has to become _2.
    window->export_results_requested();
    window->export_results_requested();
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    // The workbooks are awaited first, because pending() is also 0 before a PDF has been queued.
    ASSERT_TRUE(brisvane_test::wait_until([&] { return files("*.xlsx").size() == 2; }, 10s));
    ASSERT_TRUE(brisvane_test::wait_until([&] { return station_pdf_queue().pending() == 0; }, 120s));
    EXPECT_EQ(files("*.xlsx"), (QStringList{"P-17_B2_" + date + ".xlsx", "P-17_B2_" + date + "_2.xlsx"}))
        << "the second export does not replace the first";
    EXPECT_EQ(files("*.pdf"), (QStringList{"P-17_B2_" + date + ".pdf", "P-17_B2_" + date + "_2.pdf"}));
    EXPECT_TRUE(opened.isEmpty()) << "no viewer in an unattended export";
    EXPECT_EQ(notice_text(), QString());
    EXPECT_EQ(window->result_count(), 2);

    // The scan code's macro template, when no fixed one is set: kept as .xlsm.
    window->settings.fix_template = false;
    // The scan code picks the template by file name, 4711.xlsm in the scan template folder, and
    // stands in place of the part number in the exported name.
    window->scan_code = "4711";
    copy_template(window->settings.bc_template_path + "/4711.xlsm");
    window->export_results_requested();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return files("4711_*").size() == 1; }, 10s));
    // pdf_create is still on, so a PDF would show up as a second 4711_ file.
    EXPECT_EQ(files("4711_*"), QStringList{"4711_B2_" + date + ".xlsm"}) << "no PDF of a macro workbook";
    const auto csv = csv_of({folder + "/4711_B2_" + date + ".xlsm"}).begin()->second;
    // Row 5 holds the second result.
    EXPECT_EQ(at(csv, 5, 4), "2.5");
}

TEST_F(ResultsExport, ATagThatNamesNothingIsToldWithItsCellByHandAndUnattended)
{
    receive(frame_with_peak("1.5"));
    // "Partname" misspelled in the template's first row (column I).
    const QString bad_template = form_export()->templates_folder + "/misspelt.xlsx";
    ASSERT_TRUE(template_with_tag_renamed(brisvane_test::data_path("exports/results_template.xlsx"), bad_template,
                                          "Partname", "Partnam"));
    const auto names_tag_and_cell = [](const QString &text) {
        return text.contains("<#Partnam>") && text.contains("Results!I1");
    };

    // By hand: a box in the dialog before anything else is asked.
    ModalScript script;
    // One box step is enough: prepare_exports switched off the questions and the PDF, so the
    // notice about the tag is the only box.
    script.then(form_export(), [](QWidget *) { form_export()->Button2->click(); })
        .file(folder + "/by_hand.xlsx")
        .box(QMessageBox::Ok)
        .then(form_export(), [](QWidget *) { form_export()->Button3->click(); });
    // Without the box the script would wait for it: the dialog is closed
    // after a while all the same.
    QTimer::singleShot(60000, form_export(), [] { form_export()->reject(); });
    click_export();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done(); }, 60s));
    ASSERT_EQ(script.texts.size(), 1);
    EXPECT_TRUE(names_tag_and_cell(script.texts[0])) << script.texts[0].toStdString();
    // The tag is reported, yet the workbook is kept.
    EXPECT_EQ(files("by_hand.xlsx").size(), 1) << "the export itself stands";

    // Unattended: the notice that does not wait.
    window->settings.fix_template = true;
    // The same faulty template, now reached through the fixed path and not through the dialog's
    // list.
    window->settings.export_template = bad_template;
    window->export_results_requested();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return !notice_text().isEmpty(); }, 30s));
    EXPECT_TRUE(names_tag_and_cell(notice_text())) << notice_text().toStdString();
    // The notice is open but not modal, so an unattended station is not blocked by it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(files("P-17_*.xlsx").size(), 1);
}

TEST_F(ResultsExport, UnattendedFailuresGiveOneNoticeAndWriteNothing)
{
    struct Case {
        const char *name;
        std::function<void(ResultsExport &)> setup;
        int message;
    };
    // "none" has no template of that name in the scan template folder. The batch is part of the
    // file name, so "../../up" would lead out of the export folder. The empty grid case has
    // neither a fixed template nor a scan code, yet message 6 is expected and not 17: the missing
    // rows are reported first.
    const Case cases[] = {
        {"no template", [](ResultsExport &t) { t.window->scan_code = "none"; }, 17},
        {"a batch that is a path",
         [](ResultsExport &t) {
             t.window->settings.fix_template = true;
             t.window->settings.export_template = brisvane_test::data_path("exports/results_template.xlsx");
             t.edit("ed_result_batch")->setText("../../up");
         },
         9},
        {"an empty grid", [](ResultsExport &t) { t.window->clear_results(); }, 6},
    };
    for (const Case &c : cases) {
        // Undoes what the previous case set up, above all the fixed template and the batch, before
        // the case makes its own change.
        window->settings.fix_template = false;
        window->scan_code.clear();
        edit("ed_result_batch")->setText("B2");
        window->clear_results();
        // A valid result is there in each case, so that without the change made by `setup` the
        // grid is not the reason for the failure.
        receive(frame_with_peak("1.5"));
        c.setup(*this);
        window->export_results_requested();
        ASSERT_TRUE(brisvane_test::wait_until([&] { return !notice_text().isEmpty(); }, 30s)) << c.name;
        EXPECT_TRUE(notice_text().startsWith(Messages[c.message])) << c.name << ": " << notice_text().toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name << ": the notice does not wait";
        // The notice has to be gone before the next case, or its wait would end at once on the old
        // text.
        export_dialog::open_notice()->close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(files("*").isEmpty());
}
