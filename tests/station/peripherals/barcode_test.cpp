// The barcode scanner: line clean-up, reserved codes, a new part with its
// effects, the scan dialog hand-off, forced scans, and the scanner on a pty.
#include "core/platform/com_port_aliases.h"
#include "core/peripherals/barcode_scanner.h"
#include "core/peripherals/scan_queue.h"
#include "app/main_window.h"
#include "core/comport/com_port.h"
#include "core/peripherals/station_peripherals.h"
#include "parameters/ui/form_scan.h"
#include "app/station_windows.h"
#include "core/platform/clock.h"
#include "core/settings/station_settings.h"
#include "core/station.h"
#include "core/texts/message_texts.h"
#include "core/ui/results_grid_model.h"
#include "sim_peripherals.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// The cases show which framing bytes go: one line feed in front, and the carriage return with an
// optional line feed behind. What stands between them is the code, unchanged.
TEST(BarcodeLines, CodeOfALine)
{
    // A terminator of CR alone leaves the LF of a CR LF scanner at the head of the next line,
    // which is why a leading line feed is dropped. Just one is: "\n\n47\r" gives "\n47". Byte FC
    // is ü in Latin-1, so the line is decoded as Latin-1 and not as UTF-8.
    const std::pair<QByteArray, QString> cases[] = {
        {"4711\r", "4711"},      {"\n4711\r", "4711"}, {"4711\r\n", "4711"}, {"\n\r", ""},
        {"\n\n47\r", "\n47"},    {"M\xFCller\r", QString::fromUtf8("Müller")},
    };
    for (const auto &[line, code] : cases)
        EXPECT_EQ(scanned_code_from_line(line), code) << line.toHex().constData();
    // Reserved words are compared with their case: "EXPORT" triggers the export, while "export" is
    // an ordinary part code.
    EXPECT_EQ(classify_scanned_code("CR"), ScannedCodeKind::Confirm);
    EXPECT_EQ(classify_scanned_code("ENTER"), ScannedCodeKind::Confirm);
    EXPECT_EQ(classify_scanned_code("EXPORT"), ScannedCodeKind::Export);
    EXPECT_EQ(classify_scanned_code("export"), ScannedCodeKind::PartCode);
    EXPECT_EQ(classify_scanned_code(""), ScannedCodeKind::Empty);
}

TEST(BarcodeLines, ParameterFileOnlyForPlainNames)
{
    // The folder may end in a slash or not; the path gets a single one either way.
    EXPECT_EQ(scan_parameter_file("/p", "4711"), "/p/4711.kqp");
    EXPECT_EQ(scan_parameter_file("/p/", "4711"), "/p/4711.kqp");
    // The code becomes a file name, so one that holds a slash, backslash or colon, or consists of
    // dots, yields an empty path instead of a file in another place.
    for (const char *code : {"../x", "a/b", "a\\b", "c:x", "..", "."})
        EXPECT_TRUE(scan_parameter_file("/p", code).isEmpty()) << code;
}

// The first list says which data are forced, the second which have been entered. The result is the
// lowest index that is forced and not yet entered, or -1 when none is left.
TEST(BarcodeForcedScans, AsksOneDatumAtATimeInOrder)
{
    EXPECT_EQ(next_forced_scan_item({false, false, true, true}, {false, false, false, false}), 2);
    EXPECT_EQ(next_forced_scan_item({false, false, true, true}, {false, false, true, false}), 3);
    EXPECT_EQ(next_forced_scan_item({false, false, true, true}, {false, false, true, true}), -1);
    // Datum 1 is already entered, yet the search starts from the front again, so 0 comes first.
    EXPECT_EQ(next_forced_scan_item({true, true, true, true}, {false, true, false, false}), 0);
}

// Records what the handling did, in order.
struct RecordingTarget final : BarcodeScanTarget {
    // Each action appends one entry, so comparing the whole list checks the order and also that
    // nothing else was done. Asking for the dialog's visibility leaves no entry.
    QStringList log;
    bool dialog_visible = false;
    QString parameter_folder;
    void set_scanner_lines(bool raised) override { log << (raised ? "lines up" : "lines down"); }
    void confirm_active_dialog() override { log << "confirm"; }
    void post_export() override { log << "export"; }
    bool scan_dialog_visible() override { return dialog_visible; }
    void scan_dialog_enter(const QString &code) override { log << "dialog " + code; }
    void clear_results() override { log << "clear"; }
    void show_page(int page) override { log << QStringLiteral("page %1").arg(page); }
    void set_part_number(const QString &text) override { log << "partno " + text; }
    void set_scan_code(const QString &code) override { log << "scan " + code; }
    // Without its folder, the entry does not depend on where the test home lies.
    void request_parameter_file(const QString &file) override { log << "read " + QFileInfo(file).fileName(); }
    void parameter_file_missing() override { log << "missing"; }
    void restore_long_term_results(const QString &code) override { log << "restore " + code; }
};

TEST(BarcodeHandling, ANewPartWithPrefixParameterFileAndLongTermResults)
{
    const QString folder = brisvane_test::test_home() + "/params";
    QDir().mkpath(folder);
    QFile f(folder + "/4711.kqp");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An empty file is enough: the handling looks for its presence, and the target here just notes
    // the request without reading it.
    f.close();
    BarcodeSettings s;
    // The prefix goes into the part number alone. Scan code, parameter file and long-term results
    // use the bare code, as the entries below show: "P-4711" beside "4711.kqp".
    s.barcode_prefix = "P-";
    s.bc_parameter_path = folder;
    s.use_cpk = true;
    s.tab_after_scan = 1;
    RecordingTarget t;
    // The handling stops at the parameter file and goes on once it is read.
    EXPECT_EQ(handle_scanned_line("4711\r", s, t), ScanProgress::waits_for_parameter_file);
    // The scanner lines stay down while the file is awaited; they are raised by the second half of
    // the handling.
    EXPECT_EQ(t.log, (QStringList{"lines down", "clear", "page 1", "partno P-4711", "scan 4711", "read 4711.kqp"}));
    // The second half gets the same line again and adds the two remaining steps to the log.
    finish_scanned_line("4711\r", s, t);
    EXPECT_EQ(t.log, (QStringList{"lines down", "clear", "page 1", "partno P-4711", "scan 4711", "read 4711.kqp",
                                  "restore 4711", "lines up"}));
    t.log.clear();
    // There is no 0815.kqp in the folder, so nothing has to be awaited: the missing file is
    // reported and both halves run within this one call.
    EXPECT_EQ(handle_scanned_line("0815\r", s, t), ScanProgress::finished);
    EXPECT_EQ(t.log, (QStringList{"lines down", "clear", "page 1", "partno P-0815", "scan 0815", "missing",
                                  "restore 0815", "lines up"}));
}

TEST(BarcodeHandling, ReservedCodesAndTheScanDialog)
{
    BarcodeSettings s;
    s.bc_parameter = false;
    RecordingTarget t;
    // Each line lowers and raises the scanner lines around its action. The last one holds no code
    // and leaves just that pair in the log.
    for (const char *line : {"EXPORT\r", "CR\r", "ENTER\r\n", "\r"})
        handle_scanned_line(line, s, t);
    EXPECT_EQ(t.log, (QStringList{"lines down", "export", "lines up", "lines down", "confirm", "lines up",
                                  "lines down", "confirm", "lines up", "lines down", "lines up"}));
    t.log.clear();
    t.dialog_visible = true;
    // With the dialog open, the code is an answer to it: results, page and part number stay
    // untouched.
    handle_scanned_line("B-17\r", s, t);
    EXPECT_EQ(t.log, (QStringList{"lines down", "dialog B-17", "lines up"}));
    // A code the sensor reported never goes into the dialog.
    t.log.clear();
    // The dialog is still marked visible; the false argument is what keeps the code away from it.
    // This entry point takes a bare code and does not move the scanner lines, so no "lines"
    // entries appear.
    handle_scanned_code("B-18", s, t, false);
    EXPECT_EQ(t.log, (QStringList{"clear", "page 0", "partno B-18", "scan B-18"}));
}

// A scan that has to wait for its file registers its remaining work with the queue. Later scans
// are held back until that work has run, so that two parts never mix.
TEST(ScanQueue, ACodeScannedDuringTheFileWaitRunsOnceTheFirstHasFinished)
{
    ManualClock clock;
    ScanQueue queue(clock);
    QStringList log;
    bool file_read = false;
    // Nothing is waiting yet, so the first scan runs within this call and registers its wait from
    // inside.
    queue.run_in_turn([&] {
        log << "A begins";
        // The arguments are the remaining work, the question whether the file has been read, and
        // the longest wait on the queue's clock.
        queue.wait_for_parameter_file([&] { log << "A ends"; }, [&] { return file_read; }, 30000ms);
    });
    queue.run_in_turn([&] { log << "B"; });
    EXPECT_EQ(log, QStringList{"A begins"});
    EXPECT_EQ(queue.queued(), 1u);
    EXPECT_FALSE(queue.take_wait_over());
    file_read = true;
    // Finding the wait over and running the rest are separate steps: this call only reports it,
    // once, and the log does not move until resume().
    EXPECT_TRUE(queue.take_wait_over());
    EXPECT_FALSE(queue.take_wait_over()) << "one resume per wait";
    // The rest of the first scan runs before the held one, both within this call.
    queue.resume();
    EXPECT_EQ(log, (QStringList{"A begins", "A ends", "B"}));
    EXPECT_FALSE(queue.waiting());
}

TEST(ScanQueue, AFileNeverReadHoldsTheScansOnlyUntilTheLimit)
{
    ManualClock clock;
    ScanQueue queue(clock);
    bool ended = false;
    // The question is answered with false for good, so the clock alone can end this wait.
    queue.run_in_turn([&] { queue.wait_for_parameter_file([&] { ended = true; }, [] { return false; }, 30000ms); });
    clock.set(29999);
    EXPECT_FALSE(queue.take_wait_over());
    // The limit itself already counts as over: 29999 ms still waits, 30000 ms does not.
    clock.set(30000);
    ASSERT_TRUE(queue.take_wait_over());
    queue.resume();
    // The remaining work runs after a timeout as well; a missed file does not swallow the rest of
    // the scan.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(queue.waiting());
}

// The scanner on a pty, read by the station without a window: each line
// takes its turn in the scan queue.
struct ScannerStation : ::testing::Test {
    SimBarcodeScanner scanner;
    StationSettings settings;
    // The station is built from the settings before SetUp() fills them in. The connect still sees
    // the port number set there, so the settings have to be declared first and outlive the
    // station.
    Station station{settings};
    StationPeripherals &peripherals = station.peripherals();
    QList<QByteArray> lines;

    void SetUp() override
    {
        ASSERT_TRUE(scanner.open());
        // The station knows ports by COM number; the alias leads number 5 to the pty's slave side.
        ComPortAliases::station().assign(5, scanner.pty.slave_path());
        settings.barcode_enable = true;
        settings.barcode_port = 5;
        QObject::connect(&peripherals, &StationPeripherals::scanned_line, &station,
                         [this](const QByteArray &line) { lines << line; });
    }
};

TEST_F(ScannerStation, ConnectOpensTheScannerAndEachLineTakesItsTurn)
{
    peripherals.connecting();
    ASSERT_TRUE(peripherals.comport_barcode->IsOpen());
    // A carriage return alone ends a line, whatever the scanner sends after it.
    EXPECT_EQ(peripherals.comport_barcode->Terminator(), "#13");
    scanner.scan("4711");
    ASSERT_TRUE(wait_until([&] { return lines.size() == 1; }, 30s));
    EXPECT_EQ(scanned_code_from_line(lines[0]), "4711");
}

// The line ends at the carriage return, so the line feed of the first scan arrives in front of the
// second: "A1\r", then "\nB2\r". Stripping the leading line feed gives back "B2".
TEST_F(ScannerStation, ACrLfScannerDeliversEachCodeWholeFromTheSecondScanOn)
{
    scanner.line_end = "\r\n";
    peripherals.connecting();
    scanner.scan("A1");
    scanner.scan("B2");
    ASSERT_TRUE(wait_until([&] { return lines.size() == 2; }, 30s));
    EXPECT_EQ(scanned_code_from_line(lines[0]), "A1");
    EXPECT_EQ(scanned_code_from_line(lines[1]), "B2");
}

TEST_F(ScannerStation, AReconnectDropsAHalfCode)
{
    peripherals.connecting();
    scanner.pty.write("47");
    // Waiting for the buffer makes sure the half code has arrived before the disconnect. If it
    // were kept, the next scan would read "470815".
    ASSERT_TRUE(wait_until([&] { return peripherals.comport_barcode->RxBuf() == "47"; }, 30s));
    peripherals.disconnect();
    peripherals.connecting();
    scanner.scan("0815");
    ASSERT_TRUE(wait_until([&] { return !lines.isEmpty(); }, 30s));
    EXPECT_EQ(scanned_code_from_line(lines[0]), "0815");
}

TEST_F(ScannerStation, MissingPortIsToldAndTheConnectGoesOn)
{
    settings.barcode_port = 94;
    // The failure is told by a signal during connecting(), so the spy has to be in place before
    // the call.
    QSignalSpy failed(&peripherals, &StationPeripherals::port_failed);
    peripherals.connecting();
    EXPECT_FALSE(peripherals.comport_barcode->IsOpen());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), Messages[15]);
}

TEST_F(ScannerStation, ACodeWaitingForItsFileHoldsTheNextOneUntilTheTickEndsTheWait)
{
    ManualClock clock;
    station.set_clock(clock);
    // This limit runs on the manual clock, so the real time spent in wait_until() does not use it
    // up.
    peripherals.parameter_file_limit = 200ms;
    int rests = 0;
    // The first code's handling stops at its parameter file, which no one
    // reads: only the limit ends the wait.
    QObject::connect(&peripherals, &StationPeripherals::scanned_line, &station, [&] {
        if (lines.size() == 1)
            peripherals.await_parameter_file([&] { ++rests; }, [] { return false; });
    });
    peripherals.connecting();
    scanner.scan("A1");
    ASSERT_TRUE(wait_until([&] { return peripherals.scans.waiting(); }, 30s));
    scanner.scan("B2");
    // The second code has been received but not announced: it counts as queued, while lines still
    // holds one entry.
    ASSERT_TRUE(wait_until([&] { return peripherals.scans.queued() == 1; }, 30s));

    // One millisecond short of the limit. Processing events afterwards gives a rest posted too
    // early the chance to show up.
    clock.advance(199);
    station.tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.size(), 1) << "the second code waits its turn";
    EXPECT_EQ(rests, 0);

    clock.advance(1);
    // The tick notices that 200 ms have passed but leaves the resume to the event loop, which
    // wait_until() then runs.
    station.tick();
    EXPECT_EQ(rests, 0) << "the rest runs after the tick, not inside it";
    ASSERT_TRUE(wait_until([&] { return lines.size() == 2; }, 30s));
    EXPECT_EQ(rests, 1);
    EXPECT_EQ(scanned_code_from_line(lines[1]), "B2");
    EXPECT_FALSE(peripherals.scans.waiting());
}

TEST_F(ScannerStation, APartCodeFromTheSensorTakesItsTurnAfterTheReceiveStep)
{
    QSignalSpy codes(&peripherals, &StationPeripherals::sensor_code);
    peripherals.sensor_part_code("S-1");
    // The code is handed on through the event loop, not from within the call, so the receive step
    // that reports it can finish first.
    EXPECT_EQ(codes.count(), 0);
    ASSERT_TRUE(codes.wait(30000));
    EXPECT_EQ(codes.at(0).at(0).toString(), "S-1");
}

// What the window does with a scanned code: a new part (grid, page, part
// number, codes), the scan dialog, the parameter file.
struct ScannerWindow : ::testing::Test {
    SimBarcodeScanner scanner;
    TForm1 window;
    QLineEdit *partno = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(scanner.open());
        ComPortAliases::station().assign(5, scanner.pty.slave_path());
        partno = window.findChild<QLineEdit *>("ed_result_partno");
        ASSERT_NE(partno, nullptr);
        // The settings are changed after the window exists but before peripherals_connecting(),
        // which each test calls itself once its own changes are made.
        window.settings.barcode_enable = true;
        window.settings.barcode_port = 5;
        window.settings.barcode_prefix = "P-";
        // Without the parameter file, a scan is handled in one go; the test of the file wait turns
        // it on again.
        window.settings.bc_parameter = false;
        window.settings.use_cpk = true;
        window.settings.tab_after_scan = 1;
    }
};

TEST_F(ScannerWindow, AScannedCodeStartsANewPart)
{
    QSignalSpy grid_emptied(window.results_model, &QAbstractItemModel::modelReset);
    window.peripherals_connecting();
    scanner.scan("4711");
    // No file is awaited, so the other effects are in place as soon as the code shows up and need
    // no waits of their own.
    ASSERT_TRUE(wait_until([&] { return window.scan_code == "4711"; }, 30s));
    EXPECT_EQ(window.cpk_scan_code, "4711");
    EXPECT_EQ(partno->text(), "P-4711");
    EXPECT_EQ(grid_emptied.count(), 1);
    EXPECT_EQ(window.findChild<QTabWidget *>("PageControl1")->currentIndex(), 1);
}

TEST_F(ScannerWindow, ConnectEmptiesCodesAndPartData)
{
    window.scan_code = window.cpk_scan_code = "old";
    partno->setText("old");
    // Emptying the old data belongs to the connect, not to the scanner: it happens with the
    // scanner switched off, too.
    window.settings.barcode_enable = false;
    window.peripherals_connecting();
    EXPECT_TRUE(window.scan_code.isEmpty());
    EXPECT_TRUE(window.cpk_scan_code.isEmpty());
    EXPECT_TRUE(partno->text().isEmpty());
    EXPECT_FALSE(window.comport_barcode->IsOpen());
}

TEST_F(ScannerWindow, MissingPortStopsRecordingShowsTheMessageAndTheConnectGoesOn)
{
    window.settings.barcode_port = 94;
    // Recording runs while the play button is disabled; the button coming back is the sign that it
    // was stopped.
    window.btnplayClick();
    ASSERT_FALSE(window.ui.btnplay->isEnabled());
    window.peripherals_connecting();
    ASSERT_TRUE(wait_until([&] { return window.findChild<QWidget *>("peripheral_message") != nullptr; }, 30s));
    EXPECT_TRUE(window.ui.btnplay->isEnabled()) << "recording stopped";
}

TEST_F(ScannerWindow, ParameterFileIsRequestedAndTheWaitHasALimit)
{
    const QString folder = brisvane_test::test_home() + "/scan_params";
    QDir().mkpath(folder);
    QFile f(folder + "/4711.kqp");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    window.settings.bc_parameter = true;
    window.settings.bc_parameter_path = folder;
    window.parameter_file_limit = 200ms;
    // With this timer stopped nobody takes up the request, so the flag is still set when it is
    // checked below, and the limit has to end the wait.
    window.Timer3->stop(); // a reader that never comes
    window.heartbeat().start(); // the tick ends the wait
    window.peripherals_connecting();
    scanner.scan("4711");
    ASSERT_TRUE(wait_until([&] { return window.peripherals.scans.waiting(); }, 30s));
    EXPECT_EQ(window.read_params_request_filename, folder + "/4711.kqp");
    EXPECT_TRUE(window.read_params_request);
    ASSERT_TRUE(wait_until([&] { return !window.peripherals.scans.waiting(); }, 30s));
    EXPECT_EQ(window.cpk_scan_code, "4711");
}

TEST_F(ScannerWindow, TheScanDialogAsksForcedDataAndAScannedCodeFillsIt)
{
    // The global points to the fixture's window while the station windows exist. It is reset after
    // they are destroyed, because the window itself ends with the fixture.
    Form1 = &window;
    create_station_windows();
    window.settings.force_scan_batch = true;
    window.settings.force_scan_comment = true;
    window.peripherals_connecting();
    window.forced_scans();
    ASSERT_TRUE(Form_scan->isVisible());
    // Item 2 is the batch and item 3 the comment, the same positions next_forced_scan_item()
    // returns.
    EXPECT_EQ(Form_scan->item, 2);
    window.forced_scans(); // the dialog is open: it keeps asking for the batch
    EXPECT_EQ(Form_scan->item, 2);
    QSignalSpy grid_emptied(window.results_model, &QAbstractItemModel::modelReset);
    scanner.scan("B-1");
    ASSERT_TRUE(wait_until([&] { return !Form_scan->isVisible(); }, 30s));
    EXPECT_EQ(window.findChild<QLineEdit *>("ed_result_batch")->text(), "B-1");
    // This flag marks the batch as entered, which lets the next forced_scans() move on to item 3.
    EXPECT_TRUE(window.scanned_batch);
    EXPECT_EQ(grid_emptied.count(), 0) << "a code for the dialog starts no new part";
    EXPECT_TRUE(window.scan_code.isEmpty());
    window.forced_scans();
    ASSERT_TRUE(Form_scan->isVisible());
    EXPECT_EQ(Form_scan->item, 3);
    // Closing the dialog enters nothing; the comment would still be asked for without the flag set
    // by hand below.
    Form_scan->close();
    // Every forced datum entered: nothing more is asked.
    window.scanned_comment = true;
    window.forced_scans();
    EXPECT_FALSE(Form_scan->isVisible());
    destroy_station_windows();
    Form1 = nullptr;
}

TEST_F(ScannerWindow, APartCodeFromTheSensorIsHandledAfterTheReceiveStep)
{
    window.handle_sensor_part_code("S-1");
    EXPECT_TRUE(window.scan_code.isEmpty());
    ASSERT_TRUE(wait_until([&] { return window.scan_code == "S-1"; }, 30s));
    EXPECT_EQ(partno->text(), "P-S-1");
}

} // namespace
