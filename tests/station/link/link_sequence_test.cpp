/*
 * Runs a SensorLink through whole conversations with a scripted sensor and a clock that moves only
 * when told to. What the link transmits reaches ScriptedSensor::send, which puts the answer in the
 * shared receive buffer, and the next tick parses it from there. The fixture's connect sets the
 * transport before it begins the connection and reports the line up; tick and run_until then drive
 * it. The tests compare the exact commands the sensor recorded, so order and number of tries both
 * count.
 */
#include "core/platform/clock.h"
#include "core/link/byte_transport.h"
#include "core/link/frames.h"
#include "core/link/sensor_link.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A tiny in-test sensor: it answers each command frame the station writes by
// appending the answer to the station's receive buffer, as the serial line
// would. Knobs make it fail in named ways.
class ScriptedSensor : public ByteTransport {
public:
    // The sensor keeps a reference to the buffer, so the buffer must outlive it.
    explicit ScriptedSensor(QByteArray &station_inbuffer) : in_(station_inbuffer)
    {
        params[0x03] = {100, 0, 32000};
        params[0x0A] = {-1, -5, 5};
        calib[0x04] = {1024, 0, 65535};
        calib[0x05] = {20, 0, 65535};
        calib[0x06] = {128, 0, 255};
        calib_texts[0xF0] = "TT-20 sensor    ";
    }

    bool send(const QByteArray &bytes) override
    {
        if (bytes.startsWith('\x01')) {
            raw_frames.push_back(bytes.toStdString());
            return true;
        }
        // Anything too short to hold STX, two checksum digits and ETX is accepted but neither
        // recorded nor answered. Those four bytes are then cut off, so a six-byte RR frame leaves
        // the text RR.
        if (bytes.size() < 4 || bytes[0] != '\x02')
            return true;
        const QByteArray text = bytes.mid(1, bytes.size() - 4);
        // Recorded before the silent check, so that tests can count the tries a silent sensor
        // received.
        commands.push_back(text.toStdString());
        if (silent)
            return true;
        answer(text);
        return true;
    }
    bool is_open() const override { return true; }
    void close() override {}

    struct Value {
        int32_t value, min, max;
    };
    std::map<int, Value> params, calib;
    std::map<int, QByteArray> calib_texts;
    QByteArray version = "V3.11.00        ";
    QByteArray serial = "SN0000000042";
    bool silent = false;
    bool ignore_wg = false;
    // The sensor answers the version request with a plain acknowledgement, which ends the wait for
    // an answer but brings no version.
    bool version_answer_without_version = false;
    std::vector<std::string> commands;
    std::vector<std::string> raw_frames;

    int count(const std::string &cmd) const
    {
        int n = 0;
        for (const auto &c : commands)
            n += c == cmd;
        return n;
    }

private:
    void reply(const QByteArray &text) { in_.append(command_frame(text)); }

    void answer(const QByteArray &cmd)
    {
        const QByteArray op = cmd.left(2);
        if (op == "WG" || op == "VG") {
            // Only WG is ignored; VG still gets the version, as the fallback test needs.
            if (op == "WG" && ignore_wg)
                return;
            if (version_answer_without_version)
                reply("A");
            else
                reply(op + version);
        } else if (op == "SG") {
            reply("SG" + serial);
        } else if (op == "PG" || op == "CG") {
            const int number = cmd.mid(2, 4).toInt(nullptr, 16);
            auto &table = op == "PG" ? params : calib;
            // The list answer names each entry with four hex digits. A std::map is sorted, so
            // numbers come in ascending order, and the calibration texts, all 0xF0 or above,
            // follow the numeric entries.
            if (number == 0xFF) {
                QByteArray list;
                for (const auto &[n, v] : table)
                    list += hex_digits(uint32_t(n), 4);
                if (op == "CG")
                    for (const auto &[n, t] : calib_texts)
                        list += hex_digits(uint32_t(n), 4);
                reply(op + "00FF" + list);
            } else if (number >= 0xF0) {
                reply(op + hex_digits(uint32_t(number), 4) + calib_texts[number]);
            } else {
                const Value v = table[number];
                // The cast to unsigned gives two's complement, so the -1 of parameter 0x0A goes
                // out as FFFFFFFF.
                reply(op + hex_digits(uint32_t(number), 4) + hex_digits(uint32_t(v.value), 8) +
                      hex_digits(uint32_t(v.min), 8) + hex_digits(uint32_t(v.max), 8));
            }
        } else if (op == "RR") {
            reply("R    12.34");
        } else {
            // Writes, stores and requests such as PS, PW or RO all get the same acknowledgement.
            reply("A");
        }
    }

    QByteArray &in_;
};

struct LinkSequence : ::testing::Test {
    ManualClock clock;
    QByteArray inbuffer;
    // Declared after the buffer and before the link: members are built in this order and destroyed
    // in reverse, so each outlives what refers to it.
    ScriptedSensor sensor{inbuffer};
    SensorLink link{clock};
    bool lost = false;
    bool finished = false;

    void connect(ConnectType connect_type = ConnectType::usb)
    {
        link.connect_type = connect_type;
        link.set_transport(&sensor);
        link.begin_connect();
        link.link_up();
    }

    // One 10 ms tick as the station runs it: split, poll, transmit.
    void tick()
    {
        // Parsing comes first so that the answer to the previous tick's command is known before
        // the poll chooses the next one. After a loss, polling and transmitting stop.
        link.parse_buffer(inbuffer);
        if (!lost) {
            const auto poll = link.poll_step();
            if (poll == SensorLink::PollOutcome::SequenceFinished)
                finished = true;
            if (poll == SensorLink::PollOutcome::LinkLost)
                lost = true;
        }
        if (!lost && link.transmit_step() == Transmitter::Outcome::LinkLost)
            lost = true;
        if (lost)
            link.link_down();
        clock.advance(10);
    }

    bool run_until(const std::function<bool()> &done, int max_ticks)
    {
        // The condition is tested before each tick and once more after the last, so a result
        // reached by the final tick still counts. 500 ticks are 5 seconds on the manual clock.
        for (int i = 0; i < max_ticks; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }
};

TEST_F(LinkSequence, SerialIdentificationSendsTheCommandsInOrderAndMirrorsTheTables)
{
    connect(ConnectType::usb);
    ASSERT_TRUE(run_until([&] { return finished; }, 500));
    // After the version and the two lists, the entries are read by ascending number across both
    // tables: parameter 3, calibration values 4 to 6, parameter 0x0A, then the text at 0xF0. The
    // serial number comes last.
    const std::vector<std::string> expected{"WG",     "PG00FF", "CG00FF", "PG0003", "CG0004", "CG0005",
                                            "CG0006", "PG000A", "CG00F0", "SG"};
    EXPECT_EQ(sensor.commands, expected);
    EXPECT_TRUE(sensor.raw_frames.empty()); // no stream set-up on a serial line
    EXPECT_EQ(link.firmware.firmware_decimal, 31100);
    EXPECT_EQ(link.serial_number, "SN0000000042");
    for (const auto &[n, v] : sensor.params) {
        EXPECT_TRUE(link.params[size_t(n)].implemented);
        EXPECT_EQ(link.params[size_t(n)].Value, v.value);
        EXPECT_EQ(link.params[size_t(n)].min, v.min);
        EXPECT_EQ(link.params[size_t(n)].max, v.max);
    }
    for (const auto &[n, v] : sensor.calib)
        EXPECT_EQ(link.calib_params[size_t(n)].Value, v.value);
    EXPECT_EQ(link.calib_params[0xF0].text, "TT-20 sensor    ");
    EXPECT_FALSE(link.params[0].implemented);

    // Then the status poll: one record per two ticks.
    const size_t before = sensor.commands.size();
    // A request goes out in one tick and its answer is parsed in the next, so 100 ticks hold 50
    // requests.
    for (int i = 0; i < 100; ++i)
        tick();
    EXPECT_EQ(sensor.count("RR"), 50);
    EXPECT_EQ(sensor.commands.size() - before, 50u);
}

TEST_F(LinkSequence, LanSendsTheStreamSetupOnceBeforeWg)
{
    link.connect_graph_port = 9000;
    link.connect_results_port = 9001;
    connect(ConnectType::lan);
    ASSERT_TRUE(run_until([&] { return finished; }, 500));
    ASSERT_EQ(sensor.raw_frames.size(), 1u);
    EXPECT_EQ(sensor.raw_frames[0], "\x01SP23282329\x04");
    EXPECT_EQ(sensor.commands.front(), "WG");
}

TEST_F(LinkSequence, SensorThatNeverAnswersWgIsAskedVgAfterThreeTries)
{
    sensor.ignore_wg = true;
    connect(ConnectType::usb);
    ASSERT_TRUE(run_until([&] { return finished || lost; }, 1000));
    EXPECT_TRUE(finished);
    EXPECT_EQ(sensor.count("WG"), 3);
    EXPECT_EQ(sensor.count("VG"), 1);
    // The three tries with WG take places 0 to 2, so the first VG is at index 3.
    EXPECT_EQ(sensor.commands[3], "VG");
    EXPECT_EQ(link.firmware.firmware_decimal, 31100);
}

TEST_F(LinkSequence, SensorThatNeverReportsAVersionIsGivenUp)
{
    sensor.version_answer_without_version = true;
    connect(ConnectType::usb);
    ASSERT_TRUE(run_until([&] { return finished || lost; }, 2000));
    EXPECT_TRUE(lost);
    EXPECT_EQ(sensor.count("WG"), 3);
    EXPECT_EQ(sensor.count("VG"), 6);
    // The lists are not requested until a version is known.
    EXPECT_EQ(sensor.count("PG00FF"), 0);
    EXPECT_FALSE(link.sequence_running());
}

TEST_F(LinkSequence, SilentSensorDropsTheLinkAndEndsTheSequenceWait)
{
    connect(ConnectType::usb);
    run_until([&] { return finished; }, 500);
    sensor.silent = true;
    // The count starts after the identification, so the six commands are the unanswered tries
    // before the link is dropped. The identity is then cleared, so that a later sensor is not
    // shown with this one's version and serial number.
    const size_t before = sensor.commands.size();
    ASSERT_TRUE(run_until([&] { return lost; }, 1000));
    EXPECT_EQ(sensor.commands.size() - before, 6u);
    EXPECT_TRUE(link.firmware.firmware_version.isEmpty());
    EXPECT_TRUE(link.serial_number.isEmpty());
    EXPECT_EQ(link.transmitter.link_state, LinkState::Off);
}

TEST_F(LinkSequence, DropDuringTheSequenceEndsEveryWaitForIt)
{
    sensor.silent = true;
    connect(ConnectType::usb);
    ASSERT_TRUE(run_until([&] { return lost; }, 2000));
    // WG given up after three, then VG six times unanswered.
    EXPECT_EQ(sensor.count("WG"), 3);
    EXPECT_EQ(sensor.count("VG"), 6);
    EXPECT_FALSE(link.sequence_running());
}

struct PollCase {
    const char *name;
    std::function<void(SensorLink &)> change;
    std::vector<std::string> expected; // commands after the change, up to and including the first RR
};

TEST_F(LinkSequence, PollOrderOfPriority)
{
    // Uploads go first, by ascending number, so calibration value 3 precedes parameter 10. Then
    // come error clear (EC), the two stores (PW, CW), reset (RC), zero (RO) and the inputs (IS),
    // with the status request RR only when nothing else waits. Storing after uploading makes the
    // sensor save the new values.
    const std::vector<PollCase> cases{
        {"calibration before parameter of a higher number",
         [](SensorLink &l) {
             l.params[10].Value = 3;
             l.calib_params[3].Value = 7;
         },
         {"CS000300000007", "PS000A00000003", "RR"}},
        {"negative values in two's complement",
         [](SensorLink &l) { l.params[10].Value = -1; },
         {"PS000AFFFFFFFF", "RR"}},
        {"text parameter padded to 16 and sent once",
         [](SensorLink &l) { l.params[0xF0].text = "M8"; },
         {"PS00F0M8              ", "RR"}},
        {"long text sent cut to 16",
         [](SensorLink &l) { l.calib_params[0xF1].text = "0123456789ABCDEFGHIJ"; },
         {"CS00F10123456789ABCDEF", "RR"}},
        {"uploads before the store command",
         [](SensorLink &l) {
             l.param_save_request = true;
             l.params[4].Value = 9;
         },
         {"PS000400000009", "PW", "RR"}},
        {"error clear, stores, reset, zero, inputs",
         [](SensorLink &l) {
             l.error_clear_request = true;
             l.param_save_request = true;
             l.calib_param_save_request = true;
             l.reset_request = true;
             l.zero_request = true;
             l.digital_in_changed = 0x00A5;
         },
         {"EC", "PW", "CW", "RC", "RO", "IS00A5", "RR"}},
        {"inputs not sent while switched off",
         [](SensorLink &l) {
             l.transmit_digital_in = false;
             l.digital_in_changed = 3;
         },
         {"RR"}},
    };
    for (const PollCase &c : cases) {
        // Each case gets its own sensor and link, because requests and changed values would
        // otherwise carry over into the next one.
        ScriptedSensor fresh(inbuffer);
        SensorLink l(clock);
        l.set_transport(&fresh);
        l.begin_connect();
        l.link_up();
        l.get_params_request = false; // the identification is tested above
        c.change(l);
        // Stops at the first RR, or after 40 ticks if none comes; every expected list ends in RR,
        // so that failure shows in the comparison.
        for (int i = 0; i < 40 && fresh.count("RR") == 0; ++i) {
            l.parse_buffer(inbuffer);
            l.poll_step();
            l.transmit_step();
            clock.advance(10);
        }
        EXPECT_EQ(fresh.commands, c.expected) << c.name;
        // The answer to the last RR is still unread here and would otherwise reach the next case's
        // link.
        inbuffer.clear();
    }
}

TEST_F(LinkSequence, TextEntryHoldsThePaddedTextAfterUploadAndLongTextKeepsItsLength)
{
    connect(ConnectType::usb);
    link.get_params_request = false;
    link.params[0xF0].text = "abcde";
    link.params[0xF1].text = "0123456789ABCDEFGHIJ";
    run_until([&] { return sensor.count("RR") > 0; }, 40);
    EXPECT_EQ(link.params[0xF0].text, "abcde           ");
    EXPECT_EQ(link.params[0xF0].original_text, "abcde           ");
    // The sensor gets 16 characters, but the original text takes all 20. If it held only the cut
    // text, it would differ from the entry and the upload would repeat; the count of 1 below
    // checks that.
    EXPECT_EQ(link.params[0xF1].original_text, "0123456789ABCDEFGHIJ");
    EXPECT_EQ(sensor.count("PS00F10123456789ABCDEF"), 1);
}

TEST_F(LinkSequence, NothingButTheSequenceIsQueuedWhileItRuns)
{
    connect(ConnectType::usb);
    link.params[3].Value = 55; // changed by the operator mid-sequence
    // The request is made before the first tick, so it is pending throughout the identification
    // and must wait for its end.
    link.zero_request = true;
    run_until([&] { return finished; }, 500);
    for (const auto &c : sensor.commands) {
        EXPECT_NE(c, "RR");
        EXPECT_NE(c, "RO");
    }
}

} // namespace
