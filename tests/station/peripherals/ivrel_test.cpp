// The tool controller: both telegram types, framing of several telegrams
// per chunk, pairing with sensor results inside the waiting window only and
// only into the result's own row, over a pty (COM) and loopback UDP.
#include "core/platform/com_port_aliases.h"
#include "core/peripherals/tool_controller.h"
#include "core/results/datetime_stamp.h"
#include "core/results/result_recorder.h"
#include "app/main_window.h"
#include "core/comport/com_port.h"
#include "core/peripherals/ivrel_udp_input.h"
#include "core/peripherals/station_peripherals.h"
#include "core/settings/station_settings.h"
#include "core/station.h"
#include "sim_peripherals.h"
#include "station/results/result_frames.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Gives each step its own value, so that a shifted or swapped column shows: step torques run from
// 0.5 to 7.5, step angles from 10 to 80.
TdValues td(int result, double torque, double angle)
{
    TdValues v;
    v.result = result;
    v.torque = torque;
    v.angle = angle;
    for (int i = 0; i < 8; ++i) {
        v.step_torque[size_t(i)] = i + 0.5;
        v.step_angle[size_t(i)] = 10.0 * (i + 1);
    }
    return v;
}

// Writes a telegram with the simulator and reads it back. The last step is checked because it lies
// furthest along the fixed columns, where a wrong width earlier on would have added up. This
// telegram type has no part number, so partno stays unset.
TEST(IvrelTelegrams, FixedColumnTelegramReadsEveryField)
{
    const auto t = parse_td(td_telegram(td(3, 12.345678, 123.45)));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->result, 3);
    EXPECT_DOUBLE_EQ(t->torque, 12.3457); // the controller writes 4 decimals
    EXPECT_DOUBLE_EQ(t->angle, 123.45);
    EXPECT_DOUBLE_EQ(t->step_torque[7], 7.5);
    EXPECT_DOUBLE_EQ(t->step_angle[7], 80.0);
    EXPECT_FALSE(t->partno);
}

// Each case spoils one thing in an otherwise valid telegram: its kind, a digit in a number field,
// or its length. A telegram is refused as a whole; no field of it is used.
TEST(IvrelTelegrams, FixedColumnTelegramsThatAreIgnored)
{
    TdValues other_kind = td(0, 1, 1);
    other_kind.kind = 'B';
    EXPECT_FALSE(parse_td(td_telegram(other_kind)));
    QByteArray garbled = td_telegram(td(0, 1, 1));
    garbled[30] = 'x'; // inside the torque field
    EXPECT_FALSE(parse_td(garbled));
    // Cut to 100 bytes, the telegram is refused although 0x0F is put at its end.
    EXPECT_FALSE(parse_td(td_telegram(td(0, 1, 1)).left(100) + "\x0F"));
}

// The torque is a whole number of hundredths, so "2570" means 25.70 and "1.5" is refused. RSNO
// gives result 1 and RSIO gives 0; other kinds are refused. The angle may be negative but not
// empty.
TEST(IvrelTelegrams, SemicolonTelegramTable)
{
    struct Case {
        const char *kind, *torque, *angle;
        bool taken;
        int result;
        double torque_value, angle_value;
    };
    const Case cases[] = {
        {"RSNO", "2570", "45", true, 1, 25.70, 45},
        {"RSIO", "100", "-3", true, 0, 1.00, -3},
        {"RSXX", "100", "3", false, 0, 0, 0},
        {"RSIO", "1.5", "3", false, 0, 0, 0},
        {"RSIO", "100", "", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const auto t = parse_qdl(qdl_telegram(c.kind, "P-7", c.torque, c.angle));
        ASSERT_EQ(bool(t), c.taken) << c.kind << " " << c.torque << " " << c.angle;
        // A refused telegram holds no value, so the checks below must not read through it.
        if (!t)
            continue;
        EXPECT_EQ(t->result, c.result);
        EXPECT_DOUBLE_EQ(t->torque, c.torque_value);
        EXPECT_DOUBLE_EQ(t->angle, c.angle_value);
        EXPECT_EQ(t->partno.value_or(""), "P-7");
        // This telegram type brings no step values; they must read as zero, not as leftovers.
        EXPECT_EQ(t->step_torque, (std::array<double, 8>{}));
    }
}

// The framer keeps unfinished bytes in ivrel_buffer between calls and returns the telegrams
// completed by each chunk. Type 0 cuts fixed-column telegrams, type 1 semicolon telegrams.
TEST(IvrelFraming, EveryTelegramOfAChunkIsTakenAndPiecesWaitForTheirRest)
{
    IvrelFramer f;
    f.type = 0;
    const QByteArray a = td_telegram(td(1, 1, 1)), b = td_telegram(td(2, 2, 2));
    // The noise before the first telegram is skipped, and both telegrams come out of the one call
    // with nothing left over.
    EXPECT_EQ(f.append("noise" + a + b).size(), 2u);
    EXPECT_TRUE(f.ivrel_buffer.isEmpty());
    EXPECT_TRUE(f.append(a.left(100)).empty());
    // The first 100 bytes wait in the buffer; the rest completes them, which yields exactly one
    // telegram.
    const auto rest = f.append(a.mid(100));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].result, 1);
    // Bytes that cannot begin a telegram are thrown away at once, so line noise does not pile up
    // in the buffer.
    f.append("no start byte here");
    EXPECT_TRUE(f.ivrel_buffer.isEmpty());

    IvrelFramer q;
    q.type = 1;
    const QByteArray one = qdl_telegram("RSIO", "A", "100", "1"), two = qdl_telegram("RSNO", "B", "200", "2");
    // The last byte, R, may be the start of a telegram and is kept, while the two bytes before it
    // go.
    EXPECT_TRUE(q.append("xxR").empty());
    EXPECT_EQ(q.ivrel_buffer, "R");
    // Starts at the second byte because the R is already in the buffer; sending it again would
    // break the first telegram.
    const auto both = q.append(one.mid(1) + two);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].partno.value_or(""), "B");
}

// A results table with rows added the way the recorder adds them, at times
// of a manual clock.
struct Pairing : ::testing::Test {
    // Declared before the pairing, which is built on it. Time moves only by clock.advance(), so
    // the window's limits can be tested to the millisecond.
    ManualClock clock;
    ToolControllerPairing pairing{clock};
    ResultsTable table;
    double stamp = 46000.5;

    // The setting counts in tenths of a second: 10 gives a window of 1000 ms.
    void SetUp() override { pairing.ivrel_wait = 10; }
    // A sensor result arrives (recording on).
    void result()
    {
        ResultRow row;
        // The stamp counts in days, so 1.0 / 86400 moves it on by one second and each result gets
        // a stamp of its own. The pairing is given the same stamp as the table.
        stamp += 1.0 / 86400;
        row[DATECOL] = get_hex_datetime(stamp);
        // Has to come before the append: a telegram already waiting is written into this row, and
        // the row then enters the table with its values.
        pairing.attach(stamp, row);
        table.append(row, stamp);
    }
    // Returns a copy of the row as it is now, so the tests call it again after each step.
    ResultRow last() { return table.row(table.row_count() - 1); }
};

// The telegram comes 400 ms after the result, inside the window of 1000 ms. Column 25 takes the
// torque, 26 the angle and 27 the result; 28 is the first step torque, 43 the last step angle.
TEST_F(Pairing, TelegramAfterTheResultFillsItsRowAtOnce)
{
    result();
    clock.advance(400);
    EXPECT_EQ(pairing.take_telegram(*parse_td(td_telegram(td(2, 12.5, 30.25))), table),
              ToolControllerPairing::Taken::IntoResultRow);
    EXPECT_EQ(last()[27], "2");
    EXPECT_EQ(last()[25], "12.500000");
    EXPECT_EQ(last()[26], "30.25");
    EXPECT_EQ(last()[28], "0.500000");
    EXPECT_EQ(last()[43], "80.00");
    // The telegram is used up by this row and must not be left waiting, or the next result would
    // take it as well.
    EXPECT_FALSE(pairing.ivrel_result_valid);
}

// With no result to go to, the telegram is held and ivrel_result_valid marks it as waiting. The
// result 400 ms later takes it through attach(), which also clears the mark.
TEST_F(Pairing, TelegramBeforeTheResultWaitsForIt)
{
    pairing.take_telegram(*parse_qdl(qdl_telegram("RSNO", "X", "2570", "45")), table);
    EXPECT_TRUE(pairing.ivrel_result_valid);
    clock.advance(400);
    result();
    EXPECT_EQ(last()[27], "1");
    EXPECT_EQ(last()[25], "25.700000"); // into a new row: 6 and 2 decimals
    EXPECT_EQ(last()[26], "45.00");
    EXPECT_FALSE(pairing.ivrel_result_valid);
}

// Here the row already exists when the telegram comes, and this telegram type then writes torque
// and angle with three decimals. A fixed-column telegram keeps its 6 and 2 decimals in the same
// situation.
TEST_F(Pairing, SemicolonTelegramAfterTheResultWritesThreeDecimals)
{
    result();
    clock.advance(100);
    pairing.take_telegram(*parse_qdl(qdl_telegram("RSNO", "X", "2570", "45")), table);
    EXPECT_EQ(last()[25], "25.700");
    EXPECT_EQ(last()[26], "45.000");
}

TEST_F(Pairing, OutsideTheWindowNothingPairs)
{
    pairing.take_telegram(*parse_td(td_telegram(td(2, 1, 1))), table);
    // The waiting telegram is 1500 ms old when the result comes, too old for the window of 1000
    // ms.
    clock.advance(1500);
    result();
    EXPECT_TRUE(last()[27].isEmpty());
    clock.advance(1000); // exactly the window: not less than it
    pairing.take_telegram(*parse_td(td_telegram(td(2, 1, 1))), table);
    EXPECT_TRUE(last()[27].isEmpty());
    // The late telegram is not thrown away but held, since it may belong to a result still to
    // come.
    EXPECT_TRUE(pairing.ivrel_result_valid);
}

// The clock stands still, so the time between telegram and result is 0 ms. Because the time must
// be less than the window, 0 < 0 fails and neither order pairs.
TEST_F(Pairing, WindowZeroNeverPairs)
{
    pairing.ivrel_wait = 0;
    result();
    pairing.take_telegram(*parse_td(td_telegram(td(2, 1, 1))), table);
    result();
    for (int r = 0; r < table.row_count(); ++r)
        EXPECT_TRUE(table.row(r)[27].isEmpty());
}

TEST_F(Pairing, NeverIntoAnOlderRowOrTheEmptyFirstRow)
{
    result();
    const int rows = table.row_count();
    // The grid was emptied right after the result: its row is gone.
    table.clear_results();
    // Still inside the window, so time alone would allow the pairing; it is the missing row that
    // prevents it.
    clock.advance(200);
    EXPECT_EQ(pairing.take_telegram(*parse_td(td_telegram(td(2, 1, 1))), table),
              ToolControllerPairing::Taken::Dropped);
    // An emptied table still has a row 0, which must not be taken for the result's own row. The
    // telegram is dropped rather than held, as its result did come.
    EXPECT_TRUE(table.row(0)[27].isEmpty());
    EXPECT_FALSE(pairing.ivrel_result_valid);

    // A result that took no row (recording off): the row before it is not its own.
    table.clear_results();
    result();
    clock.advance(2000);
    result();
    // Tells the pairing that the newest result has no row. The row before it is just 100 ms old
    // when the telegram comes, so without this call the telegram would fall into that row's
    // window.
    pairing.result_without_row();
    clock.advance(100);
    EXPECT_EQ(pairing.take_telegram(*parse_td(td_telegram(td(2, 1, 1))), table),
              ToolControllerPairing::Taken::Pending);
    // The telegram is held as pending, and each row is checked because neither of the earlier
    // results may receive it.
    for (int r = 0; r < table.row_count(); ++r)
        EXPECT_TRUE(table.row(r)[27].isEmpty());
    (void)rows;
}

// The station's tool-controller input, without a window: telegrams pair with
// the results the station records.
struct IvrelStation : ::testing::Test {
    StationSettings settings;
    Station station{settings};
    StationPeripherals &peripherals = station.peripherals();
    ResultRecorder &recorder = station.result_handler.recorder;
    SimToolController controller;
    QSignalSpy changed_rows{&peripherals, &StationPeripherals::tool_controller_result};
    QSignalSpy part_numbers{&peripherals, &StationPeripherals::tool_controller_part_number};

    void SetUp() override
    {
        // Without recording a result takes no row, and the telegrams would have nothing to be
        // written into.
        station.result_handler.set_recording(true);
        settings.ivrel = true;
        settings.ivrel_wait = 10;
    }
    // A result dataset from the sensor, handled as the station handles each.
    void sensor_result()
    {
        const QByteArray frame = result_frame(60, {{3, 10, "12.5"}, {44, 4, "0000"}, {48, 12, "SN000123    "}});
        station.result_handler.handle(frame,
                                      recorder.unique_stamp(to_date_time_value(QDateTime::currentDateTime())));
    }
    ResultRow last() { return recorder.table.row(recorder.table.row_count() - 1); }
};

TEST_F(IvrelStation, ComPortTelegramsSeveralInOneChunkPairWithTheResult)
{
    ASSERT_TRUE(controller.open_com());
    // Port 8 stands for the simulator's pseudo terminal. The alias and the settings must be in
    // place before connecting(), which opens the port.
    ComPortAliases::station().assign(8, controller.pty.slave_path());
    settings.ivrel_connection = 0;
    settings.ivrel_port = 8;
    settings.ivrel_type = 0;
    peripherals.connecting();
    ASSERT_TRUE(peripherals.ComPort_ivrel->IsOpen());
    EXPECT_EQ(peripherals.ComPort_ivrel->Baud, 115200u);

    sensor_result();
    // Two telegrams in one write: both are taken now, the second wins.
    controller.send_com(td_telegram(td(1, 5, 5)) + td_telegram(td(4, 9.5, 7)));
    // The first telegram writes 1 into the same row before the second one writes 4, so the wait is
    // for the final value and not for just any entry.
    ASSERT_TRUE(wait_until([&] { return last()[27] == "4"; }, 30s));
    EXPECT_EQ(last()[25], "9.500000");
    ASSERT_FALSE(changed_rows.isEmpty());
    // The signal carries the index of the changed row, here the last row of the table.
    EXPECT_EQ(changed_rows.last().at(0).toInt(), recorder.table.row_count() - 1);
    EXPECT_TRUE(peripherals.ivrel_framer.ivrel_buffer.isEmpty());
    peripherals.disconnect();
    EXPECT_FALSE(peripherals.ComPort_ivrel->IsOpen());
}

TEST_F(IvrelStation, UdpTelegramsOnlyFromTheConfiguredController)
{
    settings.ivrel_connection = 1;
    settings.ivrel_type = 1;
    settings.ivrel_in_port = 0; // any free port
    settings.ivrel_address = "127.0.0.1";
    peripherals.connecting();
    ASSERT_TRUE(peripherals.ivrel_in_socket->is_open());
    // With port 0 the system picks a free port at opening, so the number to send to is known only
    // afterwards.
    const quint16 port = peripherals.ivrel_in_socket->local_port();

    sensor_result();
    // A foreign sender is dropped.
    ASSERT_TRUE(controller.send_udp(qdl_telegram("RSNO", "EVIL", "9900", "1"), port, QHostAddress("127.0.0.2")));
    // Waits for the drop counter, because an unchanged row alone could also mean that the datagram
    // has not been read yet.
    ASSERT_TRUE(wait_until([&] { return peripherals.ivrel_in_socket->datagrams_dropped == 1; }, 30s));
    EXPECT_TRUE(last()[27].isEmpty());
    // The controller's telegram pairs and carries the part number.
    ASSERT_TRUE(controller.send_udp(qdl_telegram("RSNO", "P-12", "2570", "45"), port));
    ASSERT_TRUE(wait_until([&] { return last()[27] == "1"; }, 30s));
    // The row was there before the telegram, so 2570 hundredths appear with three decimals.
    EXPECT_EQ(last()[25], "25.700");
    ASSERT_EQ(part_numbers.count(), 1);
    EXPECT_EQ(part_numbers.at(0).at(0).toString(), "P-12");
    // A kind that is neither result changes nothing, not even the part number.
    // Datagrams are read in order: once the foreign one sent after it is
    // dropped, this one has been handled.
    ASSERT_TRUE(controller.send_udp(qdl_telegram("RSXX", "OTHER", "100", "1"), port));
    ASSERT_TRUE(controller.send_udp(qdl_telegram("RSNO", "EVIL", "9900", "1"), port, QHostAddress("127.0.0.2")));
    // The count is 2 because the first foreign datagram was already counted above.
    ASSERT_TRUE(wait_until([&] { return peripherals.ivrel_in_socket->datagrams_dropped == 2; }, 30s));
    EXPECT_EQ(part_numbers.count(), 1);
    peripherals.disconnect();
    EXPECT_FALSE(peripherals.ivrel_in_socket->is_open());
}

TEST_F(IvrelStation, UdpTelegramBeforeTheResultIsHeldForIt)
{
    settings.ivrel_connection = 1;
    settings.ivrel_type = 0;
    settings.ivrel_in_port = 0;
    peripherals.connecting();
    const quint16 port = peripherals.ivrel_in_socket->local_port();
    ASSERT_TRUE(controller.send_udp(td_telegram(td(6, 3, 4)), port));
    // The telegram must have been taken before the result is made; otherwise the test could run in
    // the other order and still fill the row.
    ASSERT_TRUE(wait_until([&] { return recorder.tool_controller.ivrel_result_valid; }, 30s));
    sensor_result();
    EXPECT_EQ(last()[27], "6");
    // Two decimals, as the telegram's values entered a new row together with the result.
    EXPECT_EQ(last()[26], "4.00");
}

// Port 95 has no alias and cannot be opened. connecting() reports this once through a signal and
// returns normally, leaving the port closed.
TEST_F(IvrelStation, PortMissingIsToldAndTheConnectGoesOn)
{
    settings.ivrel_connection = 0;
    settings.ivrel_port = 95;
    QSignalSpy failed(&peripherals, &StationPeripherals::port_failed);
    peripherals.connecting();
    EXPECT_FALSE(peripherals.ComPort_ivrel->IsOpen());
    EXPECT_EQ(failed.count(), 1);
}

// What the window does with the tool controller's input: the part number
// goes into its edit; a missing port stops recording and shows the message.
struct IvrelWindow : ::testing::Test {
    TForm1 window;
    SimToolController controller;

    // The settings are made before a test calls peripherals_connecting(), which opens the input
    // according to them. Semicolon telegrams over UDP are the default here, since they carry a
    // part number.
    void SetUp() override
    {
        window.settings.ivrel = true;
        window.settings.ivrel_connection = 1;
        window.settings.ivrel_type = 1;
        window.settings.ivrel_in_port = 0;
    }
};

TEST_F(IvrelWindow, ThePartNumberOfATelegramGoesIntoItsEdit)
{
    window.peripherals_connecting();
    ASSERT_TRUE(controller.send_udp(qdl_telegram("RSNO", "P-12", "2570", "45"), window.ivrel_in_socket->local_port()));
    // No sensor result comes in this test: the part number reaches the edit without any pairing.
    ASSERT_TRUE(wait_until([&] { return window.findChild<QLineEdit *>("ed_result_partno")->text() == "P-12"; }, 30s));
    window.peripherals_disconnect();
}

TEST_F(IvrelWindow, PortMissingStopsRecordingAndShowsTheMessage)
{
    window.settings.ivrel_connection = 0;
    window.settings.ivrel_port = 95;
    window.btnplayClick();
    // A disabled play button shows that recording runs. This is checked first, as the enabled
    // button at the end would otherwise prove nothing.
    ASSERT_FALSE(window.ui.btnplay->isEnabled());
    window.peripherals_connecting();
    EXPECT_FALSE(window.ComPort_ivrel->IsOpen());
    // The box appears some time after peripherals_connecting() has returned, so the test waits for
    // it by its object name.
    ASSERT_TRUE(wait_until([&] { return window.findChild<QWidget *>("peripheral_message") != nullptr; }, 30s));
    EXPECT_TRUE(window.ui.btnplay->isEnabled());
}

TEST(IvrelSocket, BindFailureTextHasEightHexDigits)
{
    // Short codes are filled with zeros from the left: 0x2740 has four digits and gets four zeros
    // in front.
    EXPECT_EQ(socket_error_text(0x2740), "Socket error 00002740");
    IvrelUdpInput first, second;
    ASSERT_TRUE(first.open(0));
    // Starts below any valid code, so a value of 0 or more shows that open() has filled it in.
    int error = -1;
    // The first socket still holds this port, which makes the second bind fail.
    EXPECT_FALSE(second.open(first.local_port(), &error));
    EXPECT_GE(error, 0);
}

} // namespace
