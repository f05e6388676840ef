/*
 * Checks the bootloader frames byte for byte, then the cutting of replies out of received bytes
 * and the reading of a version from them. A frame is 0x02, the delimiter, the command, two zero
 * characters, the delimiter again and 0x03. All of it works on byte arrays in memory, so no port
 * or device is needed.
 */
#include "core/boot_frame.h"

#include <gtest/gtest.h>

using namespace boot_frame;

TEST(VqbootBootFrame, FramesCarryDelimiterCommandAndZeros)
{
    EXPECT_EQ(build(direct_delimiter, connect_command()), QByteArray("\x02\x11VG00\x11\x03"));
    EXPECT_EQ(build(controller_delimiter, connect_command()), QByteArray("\x02\x10VG00\x10\x03"));
    // The literal is split because a hex escape swallows every hex digit after it: unsplit,
    // \x11E03FF00 would be one escape.
    EXPECT_EQ(build(direct_delimiter, erase_command(0x3FF)), QByteArray("\x02\x11" "E03FF00\x11\x03"));
    EXPECT_EQ(build(direct_delimiter, erase_command(0x3FF)).size(), 11);
    EXPECT_EQ(build(direct_delimiter, {}), QByteArray("\x02\x11" "00\x11\x03"));

    uint8_t data[512];
    // The cast wraps at 256, so the data starts A0, A7, AE.
    for (int i = 0; i < 512; ++i)
        data[i] = uint8_t(i * 7 + 0xA0);
    const QByteArray hp = build(direct_delimiter, program_command(0x40, data, 512));
    // 2 opening bytes, 6 for HP0040, 1024 hex digits for 512 bytes, 2 zeros and 2 closing bytes
    // make 1036.
    EXPECT_EQ(hp.size(), 1036);
    EXPECT_EQ(hp.left(8), QByteArray("\x02\x11HP0040"));
    EXPECT_EQ(hp.mid(8, 6), QByteArray("A0A7AE")) << "bytes ascending, upper-case hex";
    EXPECT_EQ(hp.right(4), QByteArray("00\x11\x03"));
}

TEST(VqbootBootFrame, ExitFramesAreFixedBytes)
{
    EXPECT_EQ(exit_frame_x00_controller(), QByteArray("\x02\x10x00\x10\x03"));
    EXPECT_EQ(exit_frame_X00_controller(), QByteArray("\x02\x10X00\x10\x03"));
    EXPECT_EQ(exit_frame_X00_direct(), QByteArray("\x02\x11X00\x11\x03"));
}

TEST(VqbootBootFrame, ReplyIsCutFromTheAccumulator)
{
    // `kept` is the buffer after the call: a found reply loses its 0x03 and everything around it,
    // while an unfinished or foreign one stays untouched so that more bytes can be added. In the
    // noise case the stray 0x03 ends nothing and the reply starts at the second 0x02.
    struct Case {
        const char *what;
        QByteArray buffer;
        char delimiter;
        bool found;
        QByteArray kept;
    } cases[] = {
        {"plain reply", QByteArray("\x02\x11VG041200\x11\x03"), direct_delimiter, true, QByteArray("\x02\x11VG041200\x11")},
        {"noise ahead is dropped", QByteArray("zz\x03\x02\x02\x11" "E004000\x11\x03junk"), direct_delimiter, true, QByteArray("\x02\x11" "E004000\x11")},
        {"content-free frame counts", QByteArray("\x02\x11\x11\x03"), direct_delimiter, true, QByteArray("\x02\x11\x11")},
        {"half a reply waits", QByteArray("\x02\x11VG04"), direct_delimiter, false, QByteArray("\x02\x11VG04")},
        {"direct reply not seen through controller", QByteArray("\x02\x11VG00\x11\x03"), controller_delimiter, false, QByteArray("\x02\x11VG00\x11\x03")},
        {"controller reply", QByteArray("\x02\x10VG00\x10\x03"), controller_delimiter, true, QByteArray("\x02\x10VG00\x10")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray buffer = c.buffer;
        EXPECT_EQ(cut_reply(buffer, c.delimiter), c.found);
        EXPECT_EQ(buffer, c.kept);
    }
}

TEST(VqbootBootFrame, SplitReplyIsFoundOnceComplete)
{
    QByteArray buffer("\x02\x11VG04");
    EXPECT_FALSE(cut_reply(buffer, direct_delimiter));
    // The closing delimiter alone is not enough; the reply counts only once 0x03 follows.
    buffer += "1200\x11";
    EXPECT_FALSE(cut_reply(buffer, direct_delimiter));
    buffer += "\x03";
    EXPECT_TRUE(cut_reply(buffer, direct_delimiter));
}

TEST(VqbootBootFrame, VersionComesFromAVgReply)
{
    EXPECT_EQ(version_of_reply(QByteArray("\x02\x11VG041200\x11")), "V0412");
    // A reply that stops early gives the digits it has, while replies without VG give an empty
    // version.
    EXPECT_EQ(version_of_reply(QByteArray("\x02\x11VG04")), "V04");
    EXPECT_EQ(version_of_reply(QByteArray("\x02\x11" "E004000\x11")), QString());
    EXPECT_EQ(version_of_reply(QByteArray("\x02\x11\x11")), QString());
}
