/*
 * Feeds hand-built frames straight into a SensorLink and checks what it stores and which events it
 * raises. No transport is attached, so each test builds its own link, sets the fields it needs,
 * calls a parse method and reads the public fields back. The handlers connected to link.events run
 * inside the parse call, so their results can be checked right after it without an event loop.
 */
#include "core/link/firmware_identity.h"
#include "core/link/frames.h"
#include "core/link/sensor_link.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <gtest/gtest.h>

namespace {

// An answer frame as the sensor sends it: STX, text, checksum, ETX.
QByteArray answer(const QByteArray &text) { return command_frame(text); }

TEST(LinkDispatch, AcknowledgementSettlesEveryRequestWhoseCommandWentOut)
{
    SensorLink link;
    int resets_seen = 0;
    QObject::connect(&link.events, &LinkEvents::reset_acknowledged, [&] { ++resets_seen; });
    link.zero_request = true;         // not sent yet: stays pending
    link.reset_request = true;
    link.reset_request_sent = true;
    link.param_save_request = true;
    link.param_save_request_processed = true;
    link.calib_param_save_request = true; // not processed yet: stays
    link.error_clear_request = true;
    link.set_io_request = true;
    link.digital_in = 0;
    link.digital_in_changed = 0x0005;

    // A bare "A" names no command, so the link has to tell from its own flags which requests it
    // settles. Applied to inputs of 0, the change mask 0x0005 leaves digital_in at 0x0005.
    link.parse_stx_dataset(answer("A"));

    EXPECT_TRUE(link.zero_request);
    EXPECT_FALSE(link.reset_request);
    EXPECT_FALSE(link.reset_request_sent);
    EXPECT_EQ(resets_seen, 1);
    EXPECT_FALSE(link.param_save_request);
    EXPECT_FALSE(link.param_save_request_processed);
    EXPECT_TRUE(link.calib_param_save_request);
    EXPECT_FALSE(link.error_clear_request);
    EXPECT_FALSE(link.set_io_request);
    EXPECT_EQ(link.digital_in, 0x0005);
}

TEST(LinkDispatch, SerialNumberAnswerFillsTheLabelText)
{
    SensorLink link;
    QString seen;
    QObject::connect(&link.events, &LinkEvents::serial_number, [&](const QString &s) { seen = s; });
    link.parse_stx_dataset(answer("SG123456789012"));
    EXPECT_TRUE(link.sg_received);
    EXPECT_EQ(link.serial_number, "123456789012");
    EXPECT_EQ(seen, "123456789012");
}

TEST(LinkDispatch, FirmwareVersionTexts)
{
    struct Case {
        const char *text;
        bool economy, highspeed;
        int decimal;
        int check; // message index or -1
    };
    // The decimal is major x 10000 + minor x 100 + patch, so 3.11.00 gives 31100 and 1.05.09 gives
    // 10509. In these rows a V, W or H version below 31100 gives message 14 and one above it 29,
    // while E versions are measured from 10509 and 9.99.99 still passes. The row without a letter
    // must keep all six digits: 999999 x 10000 passes the int range, 99999 x 10000 would not.
    for (const Case &c : {Case{"V3.11.00        ", false, false, 31100, -1},
                          Case{"V3.10.99        ", false, false, 31099, 14},
                          Case{"V3.11.01        ", false, false, 31101, 29},
                          Case{"V3.10.02        ", false, false, 31002, 14},
                          Case{"E1.05.09        ", true, false, 10509, -1},
                          Case{"E1.05.08        ", true, false, 10508, 14},
                          Case{"E9.99.99        ", true, false, 99999, -1},
                          Case{"H3.11.00        ", false, true, 31100, -1},
                          Case{"H3.11.01        ", false, true, 31101, 29},
                          Case{"W3.11.00        ", false, false, 31100, -1},
                          Case{"V311            ", false, false, 0, 14},
                          // Huge parts from a garbled or hostile answer stand at the ends of the range.
                          Case{"999999.0.00     ", false, false, std::numeric_limits<int>::max(), 29},
                          Case{"V-999999.0.00   ", false, false, std::numeric_limits<int>::min(), 14},
                          Case{"V2147483647.99.9", false, false, std::numeric_limits<int>::max(), 29}}) {
        SensorLink link;
        link.parse_stx_dataset(answer(QByteArray("WG") + c.text));
        EXPECT_EQ(link.firmware.firmware_version, QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(link.firmware.economy_version, c.economy) << c.text;
        EXPECT_EQ(link.firmware.highspeed_version, c.highspeed) << c.text;
        EXPECT_EQ(link.firmware.firmware_decimal, c.decimal) << c.text;
        EXPECT_EQ(firmware_check_message(link.firmware), c.check) << c.text;
    }
}

TEST(LinkDispatch, TooShortVersionAnswerGivesAnEmptyVersion)
{
    SensorLink link;
    // Three bytes leave no room for a checksum, let alone a version, so the parser must not cut
    // fields out of this frame.
    link.parse_stx_dataset(QByteArray("\x02V\x03"));
    EXPECT_TRUE(link.firmware.firmware_version.isEmpty());
    EXPECT_FALSE(link.firmware.economy_version);
    EXPECT_FALSE(link.firmware.highspeed_version);
    EXPECT_EQ(link.firmware.firmware_decimal, 0);
}

TEST(LinkDispatch, StatusRecordAndUnknownAnswers)
{
    SensorLink link;
    QByteArray status;
    // The event hands over a view of the whole frame, STX and checksum included; the handler
    // copies it so that the bytes can be compared after the call.
    QObject::connect(&link.events, &LinkEvents::status_record, [&](QByteArrayView f) { status = f.toByteArray(); });
    link.parse_stx_dataset(answer("R   12.50"));
    EXPECT_EQ(status, answer("R   12.50"));
    // Unknown letters and frames not starting with STX change nothing.
    link.parse_stx_dataset(answer("QX"));
    link.parse_stx_dataset(QByteArray("RR"));
    EXPECT_EQ(status, answer("R   12.50"));
}

TEST(LinkDispatch, EveryAnswerFrameEndsTheTransmittersWait)
{
    SensorLink link;
    // Cleared first, so that only answer_frame can have set it. Even an answer nobody understands
    // must end the wait, or the transmitter would treat a talking sensor as silent.
    link.transmitter.stxdataset_received = false;
    link.answer_frame(answer("Q?"));
    EXPECT_TRUE(link.transmitter.stxdataset_received);
}

TEST(LinkDispatch, DisplayFramesFromTheSensor)
{
    SensorLink link;
    int closes = 0;
    QStringList codes;
    QObject::connect(&link.events, &LinkEvents::close_message_box, [&] { ++closes; });
    QObject::connect(&link.events, &LinkEvents::scanned_code, [&](const QString &s) { codes << s; });
    // The literal is split after \x05 because C is a hex digit and would otherwise become part of
    // the escape.
    link.parse_disp_dataset("\x05" "C\x07");
    link.parse_disp_dataset("\x05" "Z0\x07");
    link.parse_disp_dataset("\x05" "Z1\x07");
    link.parse_disp_dataset("\x05" "SEXPORT\r\n\x07");
    link.parse_disp_dataset("\x05" "SPART-42\x07");
    link.parse_disp_dataset("\x05" "X\x07");
    link.parse_disp_dataset("C\x07"); // no ENQ
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(link.zero_request);
    EXPECT_TRUE(link.reset_request);
    EXPECT_EQ(codes, QStringList({"EXPORT", "PART-42"}));
}

struct ParamAnswerCase {
    const char *name;
    QByteArray text; // between STX and checksum
    bool changes;
};

TEST(LinkDispatch, ParameterAnswersFillTheTablesAndGarbledFieldsChangeNothing)
{
    SensorLink link;
    // After PG come four hex digits for the number and eight each for value, minimum and maximum:
    // 000A is entry 10, FFFFFFFF is -1 and 00000FA0 is 4000. The original value is set along with
    // the value, so a freshly read entry does not count as changed.
    link.parse_stx_dataset(answer("PG000AFFFFFFFF0000000100000FA0"));
    EXPECT_EQ(link.params[10].Value, -1);
    EXPECT_EQ(link.params[10].original_value, -1);
    EXPECT_EQ(link.params[10].min, 1);
    EXPECT_EQ(link.params[10].max, 4000);

    link.parse_stx_dataset(answer("CG00F3Sensor T  "));
    EXPECT_EQ(link.calib_params[0xF3].text, "Sensor T  ");
    EXPECT_EQ(link.calib_params[0xF3].original_text, "Sensor T  ");

    // Number 00FF marks the list of existing entries, in groups of four hex digits: 0000, 000A,
    // 00F0 and 0100.
    link.parse_stx_dataset(answer("PG00FF0000000A00F00100"));
    EXPECT_TRUE(link.params[0].implemented);
    EXPECT_TRUE(link.params[10].implemented);
    EXPECT_TRUE(link.params[0xF0].implemented);
    EXPECT_FALSE(link.params[1].implemented); // 0x0100 names no entry

    // The fields of an answer are taken all or none: in the second row the value 00000010 is
    // readable, yet it must not be stored because the minimum 000000G1 is not.
    const std::vector<ParamAnswerCase> garbled{
        {"value field with a blank", "PG000A0000 0010000000100000FA0", false},
        {"minimum field not hex", "PG000A00000010000000G100000FA0", false},
        {"frame too short for the fields", "PG000A0000001", false},
        {"number not hex", "PG00ZA00000010000000100000FA00", false},
        {"number beyond the list", "PG01000000000100000001000000FF", false},
    };
    for (const ParamAnswerCase &c : garbled) {
        // The whole table is compared, not just entry 10, since a misread number could write to
        // some other entry. Entry 10 still holds -1 and 1 from above, so a field wrongly read as 0
        // would show.
        const ParamTable before = link.params;
        link.parse_stx_dataset(answer(c.text));
        for (int i = 0; i < param_count; ++i) {
            EXPECT_EQ(link.params[size_t(i)].Value, before[size_t(i)].Value) << c.name;
            EXPECT_EQ(link.params[size_t(i)].min, before[size_t(i)].min) << c.name;
            EXPECT_EQ(link.params[size_t(i)].implemented, before[size_t(i)].implemented) << c.name;
        }
    }
}

TEST(LinkDispatch, EmptyListLeavesEveryParameterUnimplemented)
{
    SensorLink link;
    // Set beforehand to show that a list replaces the earlier one instead of adding to it.
    link.params[5].implemented = true;
    link.parse_stx_dataset(answer("PG00FF"));
    for (const Param_t &p : link.params)
        EXPECT_FALSE(p.implemented);
}

// An incomplete last group names nothing; a damaged group reads as 0 and
// costs only the entry it named.
TEST(LinkDispatch, ListKeepsItsWholeGroupsAndADamagedGroupReadsAsZero)
{
    struct Case {
        const char *text;
        std::vector<int> implemented;
    };
    // In the first row 000300051 splits into 0003, 0005 and a lone 1, which is dropped. In the
    // fourth, 0#05 reads as 0 and so marks entry 0, while 0009 after it still counts because the
    // groups keep their places.
    for (const Case &c : {Case{"PG00FF000300051", {3, 5}}, Case{"PG00FF000A12", {10}}, Case{"CG00FF000", {}},
                          Case{"PG00FF00030#050009", {0, 3, 9}}, Case{"CG00FF0003 0050009", {0, 3, 9}}}) {
        SensorLink link;
        // No row names entry 7, so each one also checks that the list clears it, in whichever
        // table the first letter selects.
        link.params[7].implemented = link.calib_params[7].implemented = true;
        link.parse_stx_dataset(answer(c.text));
        const ParamTable &table = c.text[0] == 'P' ? link.params : link.calib_params;
        for (int i = 0; i < param_count; ++i)
            EXPECT_EQ(table[size_t(i)].implemented, std::find(c.implemented.begin(), c.implemented.end(), i) !=
                                                        c.implemented.end())
                << c.text << " entry " << i;
    }
}

} // namespace
