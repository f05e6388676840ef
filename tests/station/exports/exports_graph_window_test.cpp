// The graph export through the station's window: the graph tab's export
// button with one curve on the chart or the curve export set, read back by
// LibreOffice.

#include "core/curves/curve_export_set.h"
#include "core/curves/graph_file.h"
#include "export_test_tools.h"
#include "exports/ui/form_graph_export.h"
#include "parameters/ui/form_error.h"

#include <QComboBox>
#include <QPushButton>

using namespace export_test;
using namespace std::chrono_literals;

namespace {

// A graph file of `samples` lines: torque rises with the index (offset by
// `curve`), speed and power from sample 5, the peak marked at the middle.
QString graph_file(const QString &path, const QByteArray &type, int samples, int curve)
{
    // The two header lines come first: the version line, then the channel type the caller passes.
    // Every line ends in CRLF.
    QByteArray text = "KQG V1.4\r\n" + type + "\r\n";
    for (int i = 0; i < samples; ++i) {
        // Sample 0 of curve 1 gives 1, 0 and 0.001; sample 119 of curve 20 gives 20 + 1.19 = 21.19
        // in the first field. The tests below compute their expected cells from these formulas.
        text += graph_number(curve + i * 0.01) + ";" + graph_number(i * 0.5) + ";" + graph_number((i + 1) * 0.001) + ";";
        // The first five samples leave both fields empty but keep the separator between them, so
        // the fields after them stay in the same position on every line.
        text += i < 5 ? QByteArray(";") : graph_number(120) + ";" + graph_number(3.5);
        // The mark sits at index samples / 2, so 300 samples have it at index 150.
        text += ";" + graph_number(0.25) + ";" + (i == samples / 2 ? "P" : "") + "\r\n";
    }
    QFile f(path);
    // EXPECT and not ASSERT, because the function returns a value and ASSERT needs a void one. The
    // file is flushed and closed when `f` goes out of scope, before the caller opens the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// The chart part of a written workbook (the ranges LibreOffice draws).
QString chart_xml(const QString &workbook)
{
    // The CSV carries cell values only, so the chart's ranges are read straight from the
    // workbook's zip. If the chart part is missing the script fails and prints nothing; the result
    // is then empty and the checks on it fail.
    QProcess p;
    p.start(report_test::python(), {"-c", "import sys,zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("
                                          "'xl/charts/chart1.xml').decode())",
                                    workbook});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Adds to the station an empty curve export set and a template folder of its own that holds just
// the graph template.
class GraphExport : public StationWithExports {
public:
    void SetUp() override
    {
        StationWithExports::SetUp();
        window->btnseriesMouseDown(Qt::RightButton); // an empty export set
        // Has to follow the base SetUp, which creates the station's windows and makes `folder`.
        Form_graph_export()->templates_folder = folder + "/graph_templates";
        QDir().mkpath(Form_graph_export()->templates_folder);
        // QFile::copy does not overwrite, which holds here because each fixture object gets a
        // newly numbered folder.
        ASSERT_TRUE(QFile::copy(brisvane_test::data_path("exports/graph_template.xlsx"),
                                Form_graph_export()->templates_folder + "/graph_template.xlsx"));
    }
    void TearDown() override
    {
        // Empties the set while the window still exists; the base TearDown resets it.
        window->btnseriesMouseDown(Qt::RightButton);
        StationWithExports::TearDown();
    }
    // The operator's way: export button, Export, a file name, no to opening.
    bool export_to(const QString &out, QStringList *texts = nullptr)
    {
        ModalScript script;
        // The export dialog appears twice in the script. The second step can match because the
        // file dialog and the box were answered in between; the script skips the window it handled
        // last.
        script.then(Form_graph_export(), [](QWidget *) { Form_graph_export()->Button2->click(); })
            .file(out)
            .box(QMessageBox::No)
            .then(Form_graph_export(), [](QWidget *) { Form_graph_export()->Button3->click(); });
        // The script is complete before the click. If the click blocks in a modal loop, nothing
        // after it runs until the script's timer has answered the windows.
        window->findChild<QPushButton *>("btnsaveExcel")->click();
        const bool done = brisvane_test::wait_until([&] { return script.done(); }, 60s);
        if (texts)
            *texts = script.texts;
        return done;
    }
    // The texts of the open "curves_message" boxes.
    QStringList curve_messages() const
    {
        QStringList texts;
        // A box that was closed may still be a child of the window, so just the visible ones
        // count.
        for (const QMessageBox *box : window->findChildren<QMessageBox *>(QStringLiteral("curves_message")))
            if (box->isVisible())
                texts << box->text();
        return texts;
    }
};

} // namespace

// Nothing is added to the export set, so the curve on the chart is exported. Sample i lands in row
// 4 + i, counted from 1: 300 samples fill rows 4 to 303.
TEST_F(GraphExport, OneCurveFromTheChartInTheSelectedUnit)
{
    window->SelectUnit(2); // cNm
    ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + "/one.kqg", "TT", 300, 1), SeriesSet::actual));
    const QString out = folder + "/one.xlsx";
    QStringList texts;
    ASSERT_TRUE(export_to(out, &texts));
    EXPECT_EQ(texts, QStringList{Messages[11]});
    EXPECT_FALSE(form_error->isVisible()) << "the banner is gone";

    // If the conversion fails the map has no such entry and an empty table is returned; `at` then
    // gives "<missing>" and the checks fail without a crash.
    const auto csv = csv_of({out})["one.xlsx"];
    EXPECT_EQ(at(csv, 1, 3), "cNm");
    EXPECT_EQ(at(csv, 4, 1), "100") << "1 N·m in cNm";
    EXPECT_EQ(at(csv, 4, 2), "0") << "angle not scaled";
    EXPECT_EQ(at(csv, 4, 3), "0.001");
    EXPECT_EQ(at(csv, 4, 4), "") << "no speed before sample 5 on the chart";
    // Row 9 is sample 5, the first one the file gives a speed.
    EXPECT_EQ(at(csv, 9, 4), "120");
    EXPECT_EQ(at(csv, 9, 5), "3.5");
    // Row 154 is sample 150, the one marked "P". It is compared with the torque cell of the same
    // row, so the check holds in whatever unit is selected.
    EXPECT_EQ(at(csv, 4 + 150, 7), at(csv, 4 + 150, 1)) << "the peak's snug cell";
    EXPECT_EQ(at(csv, 5, 7), "");
    // One row lies between the last sample in row 303 and the "End" row.
    EXPECT_EQ(at(csv, 305, 1), "End") << "the rows below the band moved down by the 300 samples";
    // Each curve takes seven columns, so column 8 is the first one of curve 2.
    EXPECT_EQ(at(csv, 4, 8), "") << "curve 2 is null";
    const QString chart = chart_xml(out);
    EXPECT_TRUE(chart.contains("$B$4:$B$303")) << chart.toStdString();
    EXPECT_TRUE(chart.contains("$A$4:$A$303"));
}

// The curves have 101 to 120 samples, so that the rows follow the longest curve and the shorter
// ones end in empty cells.
TEST_F(GraphExport, TwentyCurvesOfTheExportSetWithThePdf)
{
    for (int c = 1; c <= 20; ++c) {
        ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + QStringLiteral("/c%1.kqg").arg(c), "TT", 100 + c, c),
                                                 SeriesSet::actual));
        // A left click adds the curve now on the chart, so each file is opened before its click.
        window->btnseriesMouseDown(Qt::LeftButton);
    }
    ASSERT_EQ(window->export_num, 20);
    window->btnseriesMouseDown(Qt::LeftButton);
    EXPECT_EQ(curve_messages(), QStringList{Messages[39]}) << "a 21st curve is refused";
    window->settings.pdf_create = 1;
    const QString out = folder + "/twenty.xlsx";
    ModalScript script;
    // The script has no step for a message box: one that came up would stall it and fail the wait.
    // The last step also waits until a path was handed over for opening, so the dialog is not
    // closed while the PDF is still being made.
    script.then(Form_graph_export(), [](QWidget *) { Form_graph_export()->Button2->click(); })
        .file(out)
        .then(Form_graph_export(), [](QWidget *) { Form_graph_export()->Button3->click(); },
              [&] { return !opened.isEmpty(); });
    window->findChild<QPushButton *>("btnsaveExcel")->click();
    // Longer than the 170 seconds the PDF queue is given in prepare_exports.
    ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done(); }, 180s));
    EXPECT_EQ(script.texts, QStringList());
    EXPECT_EQ(opened, QStringList{folder + "/twenty.pdf"}) << "the PDF opens without a question";
    EXPECT_TRUE(brisvane_test::read_file(folder + "/twenty.pdf").startsWith("%PDF"));

    const auto csv = csv_of({out})["twenty.xlsx"];
    EXPECT_EQ(at(csv, 1, 3), "Nm");
    EXPECT_EQ(at(csv, 4, 1), "1");
    EXPECT_EQ(at(csv, 4, 4), "0") << "a sample without speed reads 0 from its file";
    // Curve 20 starts after 19 blocks of seven columns: 7 * 19 + 1 = 134, which is column ED.
    EXPECT_EQ(at(csv, 4, 7 * 19 + 1), "20") << "Torque20";
    EXPECT_EQ(at(csv, 4 + 119, 7 * 19 + 1), "21.19") << "the last of 120 samples";
    // Curve 1 has samples 0 to 100 in rows 4 to 104; row 105 is its first empty one.
    EXPECT_EQ(at(csv, 4 + 101, 1), "") << "curve 1 ended after 101 samples";
    EXPECT_EQ(at(csv, 4 + 120, 7 * 19 + 1), "") << "no row after the longest curve";
    EXPECT_EQ(at(csv, 4 + 121, 1), "End");
    const QString chart = chart_xml(out);
    // EE is column 135, one to the right of Torque20. Rows 4 to 123 are the 120 samples of the
    // longest curve.
    EXPECT_TRUE(chart.contains("$EE$4:$EE$123")) << "Angle20 over every row: " << chart.toStdString();
}

TEST_F(GraphExport, ExternalUnitOfTheSetIsTheUnitItsCellsAreIn)
{
    window->settings.extern_unit_t_selected = 0; // mNm
    window->settings.extern_unit_f_selected = 0; // mN
    for (int c = 1; c <= 2; ++c) {
        ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + QStringLiteral("/t%1.kqg").arg(c), "TT", 10, c),
                                                 SeriesSet::actual));
        window->btnseriesMouseDown(Qt::LeftButton);
    }
    // A curve with a force channel on the chart afterwards: the live channel
    // is force now, the set's curves are still torque.
    ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + "/f.kqg", "TF", 10, 1), SeriesSet::actual));
    // The force curve was opened but not added with a left click, so the set still holds the two
    // torque curves.
    const QString out = folder + "/set.xlsx";
    ASSERT_TRUE(export_to(out));
    const auto csv = csv_of({out})["set.xlsx"];
    EXPECT_EQ(at(csv, 4, 6), "250") << "0.25 N·m in mNm";
    // 0.25 N in mN would read 250 as well, so the value cell alone cannot tell the units apart;
    // this name does.
    EXPECT_EQ(at(csv, 1, 4), "mNm");
}

TEST_F(GraphExport, ATagThatNamesNothingIsToldWithItsCell)
{
    // "SensorType" misspelled in the template's first row (column E).
    const QString listed = Form_graph_export()->templates_folder + "/graph_template.xlsx";
    // The changed template takes the name of the one SetUp copied, so the folder still offers a
    // single template.
    QFile::remove(listed);
    ASSERT_TRUE(template_with_tag_renamed(brisvane_test::data_path("exports/graph_template.xlsx"), listed,
                                          "SensorType", "SensorTyp"));
    ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + "/one.kqg", "TT", 20, 1), SeriesSet::actual));
    ModalScript script;
    // A box step accepts any message box, so the order of the two is proved by the texts checked
    // below: first the tag, then the question about opening.
    script.then(Form_graph_export(), [](QWidget *) { Form_graph_export()->Button2->click(); })
        .file(folder + "/one.xlsx")
        .box(QMessageBox::Ok)
        .box(QMessageBox::No)
        .then(Form_graph_export(), [](QWidget *) { Form_graph_export()->Button3->click(); });
    // Without the box the script would wait for it: the dialog is closed
    // after a while all the same.
    QTimer::singleShot(60000, Form_graph_export(), [] { Form_graph_export()->reject(); });
    window->findChild<QPushButton *>("btnsaveExcel")->click();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done(); }, 60s));
    // ASSERT, because the lines below index both texts.
    ASSERT_EQ(script.texts.size(), 2);
    EXPECT_TRUE(script.texts[0].contains("<#SensorTyp>") && script.texts[0].contains("Curves!E1"))
        << script.texts[0].toStdString();
    EXPECT_EQ(script.texts[1], Messages[11]);
    // The unknown tag is reported, but the workbook is written all the same.
    EXPECT_EQ(files("one.xlsx").size(), 1);
}

TEST_F(GraphExport, MixedTorqueAndForceCurvesAreRefused)
{
    ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + "/t.kqg", "TT", 50, 1), SeriesSet::actual));
    window->btnseriesMouseDown(Qt::LeftButton);
    ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + "/f.kqg", "FT", 50, 1), SeriesSet::actual));
    window->btnseriesMouseDown(Qt::LeftButton);
    ASSERT_EQ(window->export_num, 2);
    ModalScript script;
    script.box(QMessageBox::Ok);
    window->findChild<QPushButton *>("btnsaveExcel")->click();
    // The script has no step for the export dialog, so the dialog must not be left open by the
    // refusal. done() turns true just before the last step runs, hence the second condition.
    ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done() && !Form_graph_export()->isVisible(); }, 20s));
    EXPECT_EQ(script.texts, QStringList{Messages[38]});
    EXPECT_TRUE(files("*.xlsx").isEmpty());
}

TEST_F(GraphExport, MissingTemplateClosesTheBannerAndSaysSo)
{
    ASSERT_TRUE(window->open_graph_file_into(graph_file(folder + "/one.kqg", "TT", 20, 1), SeriesSet::actual));
    ModalScript script;
    script.then(Form_graph_export(), [](QWidget *) {
              // setEditText does nothing on a combo box that is not editable, so the path is also
              // added as an item and selected; the new item is the last one, at count() - 1.
              Form_graph_export()->xComboBoxTemplate->setEditText("/nonexistent/t.xlsx");
              Form_graph_export()->xComboBoxTemplate->addItem("/nonexistent/t.xlsx");
              Form_graph_export()->xComboBoxTemplate->setCurrentIndex(Form_graph_export()->xComboBoxTemplate->count() - 1);
              Form_graph_export()->Button2->click();
          })
        .file(folder + "/none.xlsx")
        .box(QMessageBox::Ok)
        .then(Form_graph_export(), [](QWidget *) { Form_graph_export()->Button3->click(); });
    window->findChild<QPushButton *>("btnsaveExcel")->click();
    ASSERT_TRUE(brisvane_test::wait_until([&] { return script.done(); }, 20s));
    ASSERT_EQ(script.texts.size(), 1);
    // Compared by its beginning, as more text may follow the message.
    EXPECT_TRUE(script.texts[0].startsWith(Messages[9]));
    EXPECT_FALSE(form_error->isVisible());
    EXPECT_TRUE(files("*.xlsx").isEmpty());
}
