/*
 * Checks the bytes of outgoing frames and the character conversion beneath them. Command texts are
 * built first and then wrapped by command_frame, which adds STX, a two-digit checksum and ETX; the
 * set-up and display frames have forms of their own. The functions are called directly, with no
 * link or state between the tests.
 */
#include "core/link/frames.h"
#include "core/platform/windows1252.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<unsigned char> b)
{
    QByteArray out;
    for (unsigned char c : b)
        out.append(char(c));
    return out;
}

TEST(LinkFrames, StatusRequestGoesOutAsSixBytes)
{
    // 0x52 + 0x52 is 0xA4, sent as the characters A and 4; STX and ETX are not part of the sum.
    EXPECT_EQ(command_frame("RR"), bytes({0x02, 0x52, 0x52, 0x41, 0x34, 0x03}));
}

TEST(LinkFrames, ChecksumIsTheEightBitSumInUpperCaseHex)
{
    struct Case {
        const char *text;
        const char *framed;
    };
    // PG00FF already overflows a byte: its characters add up to 0x183, of which 83 remains.
    for (const Case &c : {Case{"WG", "WG9E"}, Case{"PG00FF", "PG00FF83"}, Case{"VG", "VG9D"}, Case{"", "00"}}) {
        const QByteArray expected = QByteArray(1, '\x02') + c.framed + QByteArray(1, '\x03');
        EXPECT_EQ(command_frame(c.text), expected) << c.text;
    }
    // A sum past 255 keeps its low byte: 4 x 'z' (0x7A) = 0x1E8.
    EXPECT_EQ(checksum_hex("zzzz"), "E8");
}

TEST(LinkFrames, HandshakeAndStreamSetupFramesAreRaw)
{
    // The 00 is fixed text, not a checksum; the sum over SG would be 9A.
    EXPECT_EQ(probe_frame(), QByteArray("\x02SG00\x03"));
    EXPECT_EQ(reset_frame(), QByteArray("\x02XX00\x03"));
    // The two ports follow as four hex digits each: 9000 is 2328 and 9001 is 2329.
    EXPECT_EQ(stream_setup_frame(9000, 9001), QByteArray("\x01SP23282329\x04"));
}

TEST(LinkFrames, ParameterCommandsUseUpperCaseHexAndTwosComplement)
{
    EXPECT_EQ(param_write_command('P', 10, -1), "PS000AFFFFFFFF");
    EXPECT_EQ(param_write_command('C', 3, 0xAB), "CS0003000000AB");
    EXPECT_EQ(param_read_command('P', 0xFF), "PG00FF");
    EXPECT_EQ(param_text_write_command('P', 0xF0, QString("M8").leftJustified(16, ' ')), "PS00F0M8              ");
}

TEST(LinkFrames, ControlBytesFromOutsideTextNeverEnterAFrame)
{
    // An ETX inside a parameter text would end the frame early at the sensor.
    const QByteArray cmd = param_text_write_command('C', 0xF1, QString("AB\x03" "C\x02\x7F\tD"));
    EXPECT_EQ(cmd, "CS00F1AB?C???D");
    const QByteArray frame = command_frame(QByteArray("X\x05Y"));
    // The checksum has to be taken after the replacement, or it would not match the bytes sent.
    EXPECT_EQ(frame, QByteArray("\x02X?Y") + checksum_hex("X?Y") + "\x03");
}

TEST(LinkFrames, DisplayFrameKeepsTabsButNoFrameBoundaryInsideItsFields)
{
    // Only the outer 0x05 and 0x07 may stay, since they mark the frame; tabs separate its fields
    // and so survive here, unlike in a parameter text.
    const QString frame = QString::fromUtf8("\x05S12.5\t13.0\tscan\x03" "code\x07x\t°\t\x07");
    EXPECT_EQ(display_frame_bytes(frame), QByteArray("\x05S12.5\t13.0\tscan?code?x\t\xB0\t\x07"));
    EXPECT_TRUE(display_frame_bytes("no frame").isEmpty());
}

TEST(LinkFrames, TextsAreConvertedToWindows1252)
{
    EXPECT_EQ(to_windows1252(QString::fromUtf8("€ Ä µ ° ™")), QByteArray("\x80 \xC4 \xB5 \xB0 \x99"));
    // Characters the code page cannot hold become "?", one per character.
    EXPECT_EQ(to_windows1252(QString::fromUtf8("Ω😀x")), QByteArray("??x"));
    // Byte 0x81 has no character in the code page and comes back as the control character of the
    // same number.
    EXPECT_EQ(from_windows1252(QByteArray("\x80\xC4\x81")), QString::fromUtf8("€Ä\u0081"));
    // The checksum is taken over the converted bytes.
    EXPECT_EQ(param_text_write_command('C', 0xF0, QString::fromUtf8("Ä")), QByteArray("CS00F0\xC4"));
}

} // namespace
