/*
 * Presses the Q-DAS button of the main window and checks the message shown and the files written.
 * No sensor is connected: result frames are put into the input buffer and parsed as received data,
 * the part data is typed into the edit fields, and flags in the settings select the
 * characteristics. The output is compared byte for byte with stored files or searched for single
 * records. The other tests cover file numbering, part numbers used as folder names, control
 * characters and folders that cannot be made.
 */
#include "core/texts/message_texts.h"
#include "app/main_window.h"
#include "exports/qdas/qdas_file.h"
#include "exports/qdas/qdas_export.h"
#include "app/station_windows.h"

#include "sim_frames.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The station after two results from the sensor (range 20 N·m), the second
// one invalidated, with the part data typed in and the Q-DAS button pressed.
class QdasExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        Messages.assign_defaults();
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        create_station_windows();
        window->DEFAULT_VENDOR = 1;
        window->set_color(1);
        // A fixed clock makes the files the same on every run, which the byte comparison needs.
        window->results_now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        window->calib_params[5].implemented = true;
        window->calib_params[5].Value = 20;
        window->calib_params[6].implemented = true;
        window->calib_params[6].Value = 0x80;
        window->params[3].implemented = true;
        window->params[3].Value = 8000;
        window->params[4].implemented = true;
        window->params[4].Value = 16000;
        window->update_torque_range();
        window->findChild<QLabel *>("xlb_sensor_type")->setText("TT50");
        window->findChild<QLabel *>("xlb_serial")->setText("SN000123");
        window->settings.qs_path = folder;
        QDir().mkpath(folder);
        window->btnresultsplayClick();
    }
    void TearDown() override
    {
        // The unique_ptr owns the window and Form1 only points to it, so the pointer is cleared
        // once the window is gone and does not dangle into the next test.
        window.reset();
        Form1 = nullptr;
        destroy_station_windows();
    }
    // The parser takes the whole buffer and returns what should stay in it, which goes back for
    // the next frame. The wait is needed because a parsed result may still be pending when the
    // parser returns.
    void receive(const sensor_sim::Result &r)
    {
        window->inbuffer += sensor_sim::result_frame(r);
        window->inbuffer = window->parse_string(std::move(window->inbuffer));
        ASSERT_TRUE(brisvane_test::wait_until([this] { return window->pending_results() == 0; }, 30s));
    }
    void two_results()
    {
        sensor_sim::Result r;
        r.peak = 12.345;
        r.minimum = -0.5;
        r.average = 6.125;
        r.angle = 123.45;
        r.serial = "SN000123";
        r.max_speed = 1500;
        r.min_speed = 10.5;
        r.avg_speed = 700.25;
        r.max_power = 12.5;
        r.avg_power = 6.25;
        r.clamping_angle = 45.5;
        r.ext_max = 3.5;
        r.ext_min = 1;
        r.ext_avg = 2.25;
        receive(r);
        // The second result reuses the first one, so the two differ only in peak and result code.
        r.peak = 8.765;
        r.result_code = 0x12;
        receive(r);
        window->Button2Click(); // invalidates the last result
    }
    void part_data(const QString &number, const QString &name, const QString &comment, const QString &batch)
    {
        window->findChild<QLineEdit *>("ed_result_partno")->setText(number);
        window->findChild<QLineEdit *>("ed_result_partname")->setText(name);
        window->findChild<QLineEdit *>("ed_result_comment")->setText(comment);
        window->findChild<QLineEdit *>("ed_result_batch")->setText(batch);
    }
    // Clears every flag through the table of characteristics, so one that is added there later is
    // switched off here too. The names passed in are then set to 1.
    void select_only(std::initializer_list<int32_t qs_config_t::*> flags)
    {
        for (const QdasCharacteristic &c : qdas_characteristics)
            window->settings.qs_config.*c.flag = 0;
        for (auto f : flags)
            window->settings.qs_config.*f = 1;
    }
    // Presses the button; the text of the message it shows.
    QString press()
    {
        // The message boxes stay children of the window after the click. Without deleting the old
        // ones, a second press would find two of them and return "2 boxes" instead of the text.
        for (QMessageBox *old : window->findChildren<QMessageBox *>("qdas_message"))
            delete old;
        window->btnqdasClick();
        const auto boxes = window->findChildren<QMessageBox *>("qdas_message");
        // Any number of boxes other than one is returned as text, so a failed comparison shows how
        // many there were.
        return boxes.size() == 1 ? boxes[0]->text() : QString("%1 boxes").arg(boxes.size());
    }
    void expect_golden(const QString &path, const char *golden)
    {
        const QByteArray written = brisvane_test::read_file(path);
        EXPECT_EQ(written, brisvane_test::read_file(brisvane_test::data_path(QString("qdas/") + golden)))
            << path.toStdString() << ":\n"
            << written.toStdString();
    }
    QStringList files(const QString &in) const { return QDir(in).entryList(QDir::Files, QDir::Name); }

    // GoogleTest builds a new fixture object for each test, and the shared counter gives each its
    // own folder. The numbering of the exported files therefore starts afresh in every test.
    QString folder = brisvane_test::test_home() + "/qdas-" + QString::number(++counter);
    std::unique_ptr<TForm1> window;
    static inline int counter = 0;
};

TEST_F(QdasExport, GoldenFilesForTheSelections)
{
    two_results();
    part_data("P-4711", "Flange", "line 2", "B7");
    struct Case {
        const char *name;
        std::vector<int32_t qs_config_t::*> selected; // empty: all
        int format;
        std::vector<const char *> golden; // the files written, in order
    };
    // An empty selection means all characteristics, so "none" needs a list that is not empty: its
    // single null pointer is skipped when the flags are set. Format 0 writes one .DFQ file, format
    // 1 a .DFD and a .DFX file of the same name.
    const Case cases[] = {
        {"all 14", {}, 0, {"all.DFQ"}},
        {"angle and average power", {&qs_config_t::angle, &qs_config_t::avg_power}, 0, {"angle_avg_power.DFQ"}},
        {"none", {nullptr}, 1, {"none.DFD", "none.DFX"}},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QdasCharacteristic &ch : qdas_characteristics)
            window->settings.qs_config.*ch.flag = c.selected.empty() ? 1 : 0;
        for (auto f : c.selected)
            if (f)
                window->settings.qs_config.*f = 1;
        window->settings.qs_format = c.format;
        ++number;
        // All cases write to the same part folder, so the number goes on from case to case and
        // across the formats: 00000001.DFQ, 00000002.DFQ, then 00000003.DFD. It is padded to eight
        // digits.
        const QString name = QString("%1").arg(number, 8, 10, QChar('0'));
        const QString first = name + (c.format == 0 ? ".DFQ" : ".DFD");
        EXPECT_EQ(press(), first + " was exported successfully!");
        expect_golden(folder + "/P-4711/" + first, c.golden[0]);
        if (c.golden.size() > 1)
            expect_golden(folder + "/P-4711/" + name + ".DFX", c.golden[1]);
    }
}

TEST_F(QdasExport, NumberingCountsOnlyTheExportsOwnFiles)
{
    two_results();
    part_data("P1", "", "", "");
    window->settings.qs_comment = 0;
    window->settings.qs_format = 1;
    for (const char *name : {"00000007.DFQ", "00000012.DFD", "00000012.DFX", "Report99.txt", "99999999999.DFQ",
                             "00000050.DFQ.bak"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The highest number that counts is 12, so the next is 13. Report99.txt and the .bak file do
    // not have the form of an export, and 99999999999 is larger than a 32-bit number can hold.
    EXPECT_EQ(press(), "00000013.DFD was exported successfully!");
    EXPECT_TRUE(QFile::exists(folder + "/00000013.DFX"));
    EXPECT_EQ(Tform_qs::search_filename(folder), 13);

    // At the largest number there is no next one: an error, nothing replaced.
    const QString full = folder + "/full";
    // 2147483647 is the largest signed 32-bit value, so adding one would overflow.
    QDir().mkpath(full);
    QFile f(full + "/2147483647.DFQ");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    window->settings.qs_path = full;
    EXPECT_EQ(press(), "Error exporting data!");
    EXPECT_EQ(files(full), QStringList{"2147483647.DFQ"});
}

TEST_F(QdasExport, PartNumberMustNameAPlainFolder)
{
    // No results: nothing to export.
    EXPECT_EQ(press(), "No data to export!");
    two_results();
    // An empty part number is refused as well, because it has to name the sub-folder. All the
    // cases share one message.
    for (const char *bad : {"A*1", "", "a/b", "..", "x$", "c:d", "tab\there"}) {
        part_data(bad, "", "", "");
        EXPECT_EQ(press(), "Invalid characters in comment or comment field empty!") << bad;
    }
    // The refusal comes before anything is created: no file and no part of a path such as "a/b" is
    // left behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Without the sub-folder the part number is not a path and not tested.
    window->settings.qs_comment = 0;
    part_data("A*1", "", "", "");
    EXPECT_EQ(press(), "00000001.DFQ was exported successfully!");
    EXPECT_EQ(files(folder), QStringList{"00000001.DFQ"});
}

TEST_F(QdasExport, ControlCharactersCannotBreakARecord)
{
    two_results();
    select_only({&qs_config_t::max_torque});
    window->settings.qs_comment = 0;
    // The literals are split because a hexadecimal escape takes in every hexadecimal digit after
    // it: "\x0F1" would be one escape and not a control character followed by "1".
    part_data("P\x0F" "1", "name\x14x", "c\r\nd", "b\x0F" "7");
    ASSERT_EQ(press(), "00000001.DFQ was exported successfully!");
    const QByteArray text = brisvane_test::read_file(folder + "/00000001.DFQ");
    EXPECT_TRUE(text.contains("K1001 P 1\r\n"));
    EXPECT_TRUE(text.contains("K1002 name x\r\n"));
    // Each control character becomes one space, so the line break of two characters leaves two
    // spaces and the comment stays on one line.
    EXPECT_TRUE(text.contains("K1900 c  d\r\n"));
    EXPECT_TRUE(text.contains("\x14" "b 7\r\n"));
    // That makes 15 lines. Both results have a value line, so the invalidated one is written too.
    EXPECT_EQ(text.count("\r\n"), 7 + 6 + 2) << "header, the maximum torque with its limits, two value lines";
}

TEST_F(QdasExport, AFolderThatCannotBeMadeIsAnError)
{
    two_results();
    part_data("P1", "", "", "");
    // Neither "missing" nor "deeper" exists, and the export reports an error instead of making the
    // whole chain of folders.
    window->settings.qs_path = folder + "/missing/deeper";
    EXPECT_EQ(press(), "Error exporting data!");
}

} // namespace
