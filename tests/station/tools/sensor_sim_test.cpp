/*
 * Checks a simulated torque sensor, from single byte frames up to whole tightenings. The tests of
 * frames, model, splitter, judgement and options call the functions directly and compare fixed
 * offsets or fields. The knob and tightening tests, and part of the script test, go through
 * TcpPeer, which starts a sim in the same process and talks to it over loopback TCP. Bytes reach
 * its buffer only while the event loop runs, so a test that expects data has to sit in wait_until
 * first.
 */
#include "sensor_sim.h"
#include "sim_frames.h"
#include "sim_judgement.h"
#include "sim_model.h"
#include "sim_options.h"
#include "sim_script.h"

#include "support/test_support.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace sensor_sim;
using namespace std::chrono_literals;

namespace {

QByteArray command(const QByteArray &text) { return answer_frame(text); } // the station frames alike

// The 8-bit sum of the text between STX and the checksum, as the checksum says.
bool checksum_matches(const QByteArray &frame)
{
    // Four bytes are not text: STX in front, two checksum digits and ETX behind. From STX RR A4
    // ETX, 6 bytes long, this takes 2 bytes from offset 1, which is RR.
    const QByteArray text = frame.mid(1, frame.size() - 4);
    return frame.mid(frame.size() - 3, 2) == checksum_text(text);
}

// Sends frames over TCP to an in-process sim and collects what comes back.
struct TcpPeer {
    SensorSim sim;
    QTcpSocket socket;
    QByteArray in;
    // The port in the options is replaced by 0 and the one in use is read back with tcp_port(), so
    // tests do not compete for a fixed port. The sim is declared ahead of the socket, so it is
    // destroyed after it.
    explicit TcpPeer(SimOptions o) : sim([&] { o.tcp_port = 0; return o; }())
    {
        EXPECT_TRUE(sim.start());
        socket.connectToHost(QHostAddress::LocalHost, sim.tcp_port());
        EXPECT_TRUE(socket.waitForConnected(30000));
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { in += socket.readAll(); });
    }
    QByteArray ask(const QByteArray &text, std::chrono::milliseconds limit = 30000ms)
    {
        in.clear();
        socket.write(command(text));
        // The outcome of the wait is not checked: when the limit passes, the caller gets what has
        // come so far, which is empty for a sim that stays silent.
        wait_until([this] { return in.contains('\x03'); }, limit);
        return std::exchange(in, QByteArray());
    }
    // For an answer that should stop short of its end: waits for its first
    // bytes, then gives the rest `rest` to come.
    QByteArray ask_for_a_cut_answer(const QByteArray &text, std::chrono::milliseconds rest)
    {
        in.clear();
        socket.write(command(text));
        wait_until([this] { return !in.isEmpty(); }, 30000ms);
        // This wait is meant to run out. An ETX within `rest` ends it early and is returned with
        // the bytes, so the caller sees that the answer was whole.
        wait_until([this] { return in.contains('\x03'); }, rest);
        return std::exchange(in, QByteArray());
    }
};

} // namespace

TEST(SensorSimFrames, ChecksumIsTheUpperCaseHexSum)
{
    EXPECT_EQ(answer_frame("RR"), QByteArray("\x02RRA4\x03"));
    EXPECT_EQ(answer_frame("WG"), QByteArray("\x02WG9E\x03"));
    // The sum is 0x183 here, and only its low byte 83 is sent. For RR it is 0x52 + 0x52 = 0xA4,
    // with no carry to lose.
    EXPECT_EQ(answer_frame("PG00FF"), QByteArray("\x02PG00FF83\x03"));
}

TEST(SensorSimFrames, StatusRecordHasEachLengthTheStationDecodes)
{
    LiveValues v;
    v.torque = 12.5;
    v.temperature_sixteenths = -16;
    v.ext_kind = 'F';
    for (int length : status_lengths) {
        const QByteArray f = status_record(v, length);
        EXPECT_EQ(f.size(), length);
        EXPECT_EQ(f.left(3), QByteArray("\x02RR"));
        EXPECT_EQ(f.back(), '\x03');
        EXPECT_TRUE(checksum_matches(f)) << length;
    }
    const QByteArray full = status_record(v);
    // Columns counted from 1 at STX.
    EXPECT_EQ(full.mid(3, 10), QByteArray("    12.500"));
    // The field is 16-bit two's complement in sixteenths of a degree, so -16 reads FFF0. mid()
    // counts from 0, which makes this column 81.
    EXPECT_EQ(full.mid(80, 4), QByteArray("FFF0")) << "temperature -1 °C";
    EXPECT_EQ(full.at(187), 'F');
}

TEST(SensorSimFrames, SampleAndResultFramesHaveTheirFixedColumns)
{
    Sample s;
    s.torque = 3.25;
    s.angle = 90;
    s.interval_code = 0xA;
    s.flags = 0x40;
    // Wider than the four hex digits of its column, so only the low 16 bits, FFFF, are expected
    // below.
    s.sequence = 0x1FFFF;
    s.speed_valid = false;
    const QByteArray full = sample_frame(s, full_sample_length);
    ASSERT_EQ(full.size(), 66);
    EXPECT_EQ(full.front(), '\x06');
    EXPECT_EQ(full.back(), '\x08');
    EXPECT_EQ(full.mid(2, 10), QByteArray("     3.250"));
    EXPECT_EQ(full.mid(33, 1), QByteArray("A"));
    EXPECT_EQ(full.mid(34, 2), QByteArray("40"));
    EXPECT_EQ(full.mid(40, 4), QByteArray("FFFF"));
    EXPECT_EQ(full.mid(44, 2), QByteArray("--"));
    EXPECT_EQ(sample_frame(s, short_sample_length).size(), 45);
    s.kind = Sample::idle;
    EXPECT_EQ(sample_frame(s).mid(2, 10), QByteArray("IDLE      "));

    Result r;
    r.peak = 20;
    r.result_code = 3;
    r.serial = "SN1";
    for (int length : result_lengths) {
        const QByteArray f = result_frame(r, length);
        EXPECT_EQ(f.size(), length);
        // The literal is split because a hex escape takes every hex digit after it, and the A
        // would become part of the number.
        EXPECT_EQ(f.left(2), QByteArray("\x0E" "A"));
        EXPECT_EQ(f.back(), '\x0F');
    }
    const QByteArray f = result_frame(r);
    EXPECT_EQ(f.mid(43, 4), QByteArray("0003"));
    EXPECT_EQ(f.mid(47, 12), QByteArray("SN1         "));
}

TEST(SensorSimModel, AnswersIdentificationAndTables)
{
    SensorModel m;
    // SG00 and XX00 carry 00, while the sums of SG and XX are 9A and B0. They are accepted all the
    // same: the error count further down is 1, for RR00 alone.
    EXPECT_EQ(m.handle(QByteArray("\x02SG00\x03")).answer, answer_frame("SGSIM000000001"));
    EXPECT_EQ(m.handle(command("WG")).answer, answer_frame("WGV3.11.00        "));
    const QByteArray list = m.handle(command("CG00FF")).answer;
    EXPECT_TRUE(list.startsWith("\x02" "CG00FF00000001"));
    EXPECT_TRUE(list.contains("00F000F1"));
    EXPECT_EQ(m.handle(command("CG0004")).answer, answer_frame("CG0004" "000005A0" "00000000" "0000FFFF"));
    EXPECT_EQ(m.handle(command("CG00F0")).answer, answer_frame("CG00F0SIM-TT 50Nm     "));
    // Index and value are hex: 000A is parameter 10, and FFFFFFFF read as a signed 32-bit number
    // is -1.
    EXPECT_EQ(m.handle(command("PS000AFFFFFFFF")).answer, answer_frame("A"));
    EXPECT_EQ(m.params[10].value, -1);
    EXPECT_EQ(m.handle(command("PS00F0M8")).answer, answer_frame("A"));
    EXPECT_EQ(m.params[0xF0].text, QByteArray("M8").leftJustified(16, ' '));
    EXPECT_EQ(m.handle(command("IS0081")).answer, answer_frame("A"));
    EXPECT_EQ(m.live.digital_in, 0x81);
    EXPECT_TRUE(m.handle(QByteArray("\x02XX00\x03")).reset);
    // A damaged command is dropped, as the sensor drops it.
    EXPECT_TRUE(m.handle(QByteArray("\x02RR00\x03")).answer.isEmpty());
    EXPECT_EQ(m.checksum_errors(), 1);
    // This frame runs from SOH to EOT and has no checksum. Its eight digits are two hex ports,
    // 2328 = 9000 and 2329 = 9001.
    const Reaction sp = m.handle(QByteArray("\x01SP23282329\x04"));
    ASSERT_TRUE(sp.stream_ports);
    EXPECT_EQ(sp.stream_ports->first, 9000);
    EXPECT_EQ(sp.stream_ports->second, 9001);
}

TEST(SensorSimModel, SplitterKeepsFramesAcrossReadsAndDropsStrayBytes)
{
    CommandSplitter s;
    EXPECT_TRUE(s.feed("xx\x02R").isEmpty());
    EXPECT_EQ(s.feed("RA4\x03\x05Shi\x07"), (QList<QByteArray>{"\x02RRA4\x03", "\x05Shi\x07"}));
    EXPECT_EQ(s.dropped_bytes(), 2);
}

TEST(SensorSimKnobs, SilentAfterAnswersThatManyThenNothing)
{
    SimOptions o;
    o.silent_after = 2;
    TcpPeer p(o);
    EXPECT_FALSE(p.ask("RR").isEmpty());
    EXPECT_FALSE(p.ask("RR").isEmpty());
    // The short limit is spent in full, since no answer comes. The command still reaches the sim,
    // which counts it as the third.
    EXPECT_TRUE(p.ask("RR", 200ms).isEmpty());
    EXPECT_EQ(p.sim.count_of("RR"), 3);
}

TEST(SensorSimKnobs, HistoryLimitDropsTheOldestHalf)
{
    SimOptions o;
    o.history_limit = 4;
    TcpPeer p(o);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(p.ask("RR").isEmpty());
    // The fifth frame found four kept: the oldest two went.
    EXPECT_EQ(p.sim.received().size(), 3);
    // Five commands were sent, so the count covers the frames still kept and is no running total
    // once the limit is reached.
    EXPECT_EQ(p.sim.count_of("RR"), 3);
}

TEST(SensorSimKnobs, GarbleDamagesANumberFieldAndTruncateDropsTheEnd)
{
    SimOptions o;
    o.garble = true;
    o.fault_after = 1;
    TcpPeer p(o);
    EXPECT_EQ(p.ask("CG0004"), answer_frame("CG0004" "000005A0" "00000000" "0000FFFF"));
    const QByteArray garbled = p.ask("CG0004");
    // The size is that of a whole answer: STX, 30 characters of text, two checksum digits and ETX.
    // As the ETX survives, ask() can be used here.
    EXPECT_EQ(garbled.size(), 34);
    EXPECT_TRUE(garbled.contains('#'));

    SimOptions t;
    t.truncate = true;
    TcpPeer q(t);
    // ask() would wait its full 30 seconds for the missing ETX. With no fault_after set, the first
    // answer is already cut.
    const QByteArray cut = q.ask_for_a_cut_answer("RR", 300ms);
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_FALSE(cut.contains('\x03'));
}

TEST(SensorSimKnobs, DropLineAfterHangsUp)
{
    SimOptions o;
    o.drop_line_after = 1;
    TcpPeer p(o);
    EXPECT_FALSE(p.ask("RR").isEmpty());
    EXPECT_TRUE(wait_until([&] { return p.socket.state() == QAbstractSocket::UnconnectedState; }, 30000ms));
    EXPECT_TRUE(p.sim.line_dropped());
}

TEST(SensorSimKnobs, GarbageGoesAheadOfTheAnswer)
{
    SimOptions o;
    o.garbage = 7;
    TcpPeer p(o);
    const QByteArray a = p.ask("RR");
    EXPECT_EQ(a.indexOf('\x02'), 7);
    // Control characters start and end frames, so the garbage must have none below 0x20. The cast
    // matters where char is signed: a byte of 0x80 or more would compare as negative.
    for (char c : a.left(7))
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

TEST(SensorSimScript, RunsStepsInOrderWithTheirTiming)
{
    QString error;
    EXPECT_TRUE(parse_script("wait 10\nfly away\n", &error).empty());
    EXPECT_TRUE(error.contains("line 2"));

    SimOptions o;
    o.script = "set torque 7.5 # comment\nset error 0x0101\ndisplay Z0\nwait 50\ntext calib F0 My Sensor\n";
    TcpPeer p(o);
    // The steps ahead of the wait already show in this first answer. The text step comes after it
    // and has to be polled for.
    QByteArray status = p.ask("RR");
    EXPECT_EQ(status.mid(3, 10), QByteArray("     7.500"));
    EXPECT_EQ(status.mid(62, 4), QByteArray("0101"));
    ASSERT_TRUE(wait_until([&] { return p.sim.model().calib[0xF0].text.startsWith("My Sensor"); }, 30000ms));
}

TEST(SensorSimJudgement, VerdictFollowsTheSensorsOwnWindows)
{
    // The default sensor: 50 Nm range, trigger mode 1 (positive window),
    // window 1 from 14000 to 18000 counts (21.875 to 28.125 Nm), angle
    // trigger level 1600 counts (2.5 Nm), angle window 30.0 to 720.0 degrees.
    struct Case {
        const char *name;
        std::vector<std::pair<int, int32_t>> params; // changed sensor parameters
        std::vector<std::pair<int, int32_t>> calib;  // changed calibration parameters
        double peak;
        double angle; // from the trigger; negative: the trigger level was never reached
        int code;
    };
    // Full scale is 32000 counts, so 14000 counts of 50 Nm are 50 * 14000 / 32000 = 21.875 Nm.
    // Window 2 is given in magnitudes for negative peaks: 8000 and 16000 counts mean -12.5 to -25
    // Nm, so -26 lies below and -10 above. Calibration 0x05 and 0x06 make the range, a factor and
    // a power of ten offset by 128: 5 and 129 are 50 Nm, 5 and 128 are 5 Nm. The latter moves
    // window 1 to 2.1875 to 2.8125 Nm, far under a peak of 26.
    const std::vector<Case> cases{
        {"inside window 1", {}, {}, 26, 180, result_code::ok},
        {"window 1 limits belong to it", {}, {}, 28.125, 180, result_code::ok},
        {"above window 1", {}, {}, 28.2, 180, result_code::window1_above},
        {"below window 1", {}, {}, 18, 180, result_code::window1_below},
        {"no trigger mode judges no window", {{0x02, 0}}, {}, 18, 180, result_code::ok},
        {"a negative-only mode leaves positive peaks", {{0x02, 2}}, {}, 18, 180, result_code::ok},
        {"inside window 2", {{0x02, 2}, {0x05, 8000}, {0x06, 16000}}, {}, -20, 180, result_code::ok},
        {"beyond window 2 lies below it", {{0x02, 2}, {0x05, 8000}, {0x06, 16000}}, {}, -26, 180,
         result_code::window2_below},
        {"short of window 2 lies above it", {{0x02, 2}, {0x05, 8000}, {0x06, 16000}}, {}, -10, 180,
         result_code::window2_above},
        {"both windows: positive peak", {{0x02, 3}, {0x05, 8000}, {0x06, 16000}}, {}, 30, 180,
         result_code::window1_above},
        {"both windows: negative peak", {{0x02, 3}, {0x05, 8000}, {0x06, 16000}}, {}, -30, 180,
         result_code::window2_below},
        {"a positive-only mode leaves negative peaks", {{0x02, 6}}, {}, -30, 180, result_code::ok},
        {"above the angle window", {}, {}, 26, 800, result_code::angle_above},
        {"below the angle window", {}, {}, 26, 20, result_code::angle_below},
        {"the torque verdict comes first", {}, {}, 30, 800, result_code::window1_above},
        {"no angle without the trigger level reached", {}, {}, 26, -1, result_code::ok},
        {"angle trigger level off", {{0x07, 0}}, {}, 26, 800, result_code::ok},
        {"no encoder, no angle verdict", {}, {{0x04, 0}}, 26, 800, result_code::ok},
        {"a range of 5 * 10^1 Nm", {}, {{0x05, 5}, {0x06, 129}}, 26, 180, result_code::ok},
        {"a range of 5 Nm", {}, {{0x05, 5}, {0x06, 128}}, 26, 180, result_code::window1_above},
    };
    for (const Case &c : cases) {
        SensorModel m;
        for (auto [n, v] : c.params)
            m.params[size_t(n)].value = v;
        for (auto [n, v] : c.calib)
            m.calib[size_t(n)].value = v;
        TighteningOutcome t;
        t.peak = c.peak;
        // The negative angle in the table is only a marker; the judge is told through this flag
        // that the trigger level was not reached.
        t.angle_triggered = c.angle >= 0;
        t.angle_from_trigger = c.angle;
        EXPECT_EQ(judge_tightening(m.params, m.calib, t), c.code) << c.name;
    }
    SensorModel no_range;
    // A missing range gives a full scale of 0, which would turn both window limits into 0 Nm and
    // put a peak of 1000 above them. The verdict expected here is ok instead.
    no_range.calib[0x05].implemented = false;
    EXPECT_EQ(full_scale_of(no_range.calib), 0.0);
    TighteningOutcome huge;
    huge.peak = 1000;
    EXPECT_EQ(judge_tightening(no_range.params, no_range.calib, huge), result_code::ok)
        << "without a range no torque is judged";
}

namespace {

// The result dataset among the bytes a tightening sent (SO .. SI).
QByteArray result_dataset(const QByteArray &bytes)
{
    // The result stays empty until both SO and SI have come, which lets callers use it as a wait
    // condition. SI is searched from SO onwards, so an SI further ahead does not end the dataset.
    const qsizetype so = bytes.indexOf('\x0E');
    const qsizetype si = bytes.indexOf('\x0F', so);
    return so < 0 || si < 0 ? QByteArray() : bytes.mid(so, si - so + 1);
}

} // namespace

TEST(SensorSimTightening, StatusRecordsReportWhatTheResultDatasetSays)
{
    TcpPeer p(SimOptions{});
    ASSERT_FALSE(p.ask("RR").isEmpty()); // curves and results follow the line that spoke last
    const auto tighten = [&p](TighteningPlan plan) {
        p.in.clear();
        p.sim.tighten(plan);
        wait_until([&] { return !result_dataset(p.in).isEmpty(); }, 30000ms);
        return result_dataset(p.in);
    };
    struct Case {
        const char *name;
        double peak;
        std::optional<int> code; // set by the scenario
        QByteArray sent_code;
    };
    // 26 Nm lies in the default window of 21.875 to 28.125 Nm, and 18 Nm below it gives code 3.
    // The third peak would be judged 0, so 0005 can come only from the plan.
    const Case cases[] = {
        {"inside the window", 26, std::nullopt, "0000"},
        {"below it", 18, std::nullopt, "0003"},
        {"set on purpose", 26, 5, "0005"},
    };
    for (const Case &c : cases) {
        TighteningPlan plan;
        plan.peak = c.peak;
        plan.samples = 100;
        plan.result_code = c.code;
        const QByteArray result = tighten(plan);
        ASSERT_EQ(result.size(), full_result_length) << c.name;
        EXPECT_EQ(result.mid(43, 4), c.sent_code) << c.name;
        EXPECT_EQ(result.mid(2, 10).trimmed().toDouble(), c.peak) << c.name;
        const double average = result.mid(22, 10).trimmed().toDouble();
        EXPECT_GT(average, c.peak / 3) << c.name;
        EXPECT_LT(average, c.peak) << c.name;
        const double clamping_angle = result.mid(122, 11).trimmed().toDouble();
        EXPECT_GT(clamping_angle, 0) << c.name << ": the angle from the trigger level";

        const QByteArray status = p.ask("RR");
        // Fields are compared as text, padding included. Up to the average, the status offset is
        // the result offset plus 11: 13 and 2, 23 and 12, 33 and 22.
        EXPECT_EQ(status.mid(13, 10), result.mid(2, 10)) << c.name << ": peak";
        EXPECT_EQ(status.mid(23, 10), result.mid(12, 10)) << c.name << ": minimum";
        EXPECT_EQ(status.mid(33, 10), result.mid(22, 10)) << c.name << ": average";
        EXPECT_EQ(status.mid(66, 4), c.sent_code) << c.name << ": result word";
        EXPECT_EQ(status.mid(172, 11), result.mid(122, 11)) << c.name << ": angle from trigger";
    }

    // A script's tightening is judged too, unless it gives its code.
    p.in.clear();
    QString error;
    ASSERT_TRUE(p.sim.start_script("tighten peak=30 samples=50\n", &error)) << error.toStdString();
    ASSERT_TRUE(wait_until([&] { return !result_dataset(p.in).isEmpty(); }, 30000ms));
    EXPECT_EQ(result_dataset(p.in).mid(43, 4), QByteArray("0002"));
    // The dataset with 0002 must go before the next script starts, or the wait below would end on
    // it. The same peak then has to give 0000, because the script sets the code.
    p.in.clear();
    ASSERT_TRUE(p.sim.start_script("tighten peak=30 samples=50 result=0\n", &error)) << error.toStdString();
    ASSERT_TRUE(wait_until([&] { return !result_dataset(p.in).isEmpty(); }, 30000ms));
    EXPECT_EQ(result_dataset(p.in).mid(43, 4), QByteArray("0000"));
}

TEST(SensorSimOptions, CommandLineBuildsTheScenario)
{
    SimOptions o;
    QString error, help;
    ASSERT_TRUE(parse_command_line({"sensor-sim", "--tcp-port", "0", "--silent-after", "6", "--garble", "--status-length",
                                    "83", "--set", "torque=2", "--param", "0A=5", "--run", "wait 5;display C"},
                                   o, &error, &help))
        << error.toStdString();
    EXPECT_FALSE(o.pty);
    EXPECT_EQ(o.tcp_port, 0);
    EXPECT_EQ(o.silent_after, 6);
    EXPECT_TRUE(o.garble);
    EXPECT_EQ(o.status_length, 83);
    // The options become one script in the order given: torque=2 turns into a set line, 0A=5 into
    // a param line, and the semicolon of --run into a line break.
    EXPECT_EQ(o.script, QByteArray("set torque 2\nparam 0A 5\nwait 5\ndisplay C"));
    SimOptions bad;
    EXPECT_FALSE(parse_command_line({"sensor-sim", "--curves", "carrier-pigeon"}, bad, &error, &help));
    SimOptions defaults;
    ASSERT_TRUE(parse_command_line({"sensor-sim"}, defaults, &error, &help));
    EXPECT_TRUE(defaults.pty) << "a pseudo-terminal when no channel is named";
}
