/*
 * Checks the conversion between Windows-1252 bytes and Unicode text in both directions, first over
 * every byte value, then with chosen characters, and last with characters that have no byte.
 */
#include "core/platform/windows1252.h"

#include <gtest/gtest.h>

TEST(LanguageWindows1252, EveryByteRoundTrips)
{
    QByteArray all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = from_windows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(to_windows1252(text), all);
}

TEST(LanguageWindows1252, HighRangeMapsToTheCodePagesCharacters)
{
    struct Case {
        unsigned char byte;
        char16_t code_point;
    };
    // Bytes the code page leaves undefined, such as 0x81 and 0x9D, map to the code point of the
    // same value. That is what lets every byte survive the round trip.
    const Case cases[] = {
        {0x41, u'A'},    {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F},  {0x90, 0x0090}, {0x93, 0x201C}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D},
        {0x9F, 0x0178},  {0xA0, 0x00A0}, {0xB0, 0x00B0}, {0xDC, 0x00DC}, {0xFC, 0x00FC}, {0xFF, 0x00FF},
    };
    for (const Case &c : cases) {
        const QString decoded = from_windows1252(QByteArray(1, char(c.byte)));
        EXPECT_EQ(decoded, QString(QChar(c.code_point))) << int(c.byte);
        EXPECT_EQ(to_windows1252(QString(QChar(c.code_point))), QByteArray(1, char(c.byte))) << int(c.byte);
    }
}

TEST(LanguageWindows1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    // Latin-1 controls 0x80..0x9F that the code page uses for other
    // characters, Greek, CJK, and a character outside the BMP.
    EXPECT_EQ(to_windows1252(QString::fromUtf8("\xC2\x80|\xCE\xA9|\xE6\x97\xA5|\xF0\x9F\x98\x80|")),
              QByteArray("?|?|?|?|"));
    // Half a surrogate pair gives one question mark, just as the complete pair above does.
    EXPECT_EQ(to_windows1252(QString(QChar(0xD800))), QByteArray("?"));
    EXPECT_EQ(windows1252_byte(0x20AC), 0x80);
    // Byte 0x80 belongs to the euro sign, so code point 0x0080 has no byte and gives -1.
    EXPECT_EQ(windows1252_byte(0x0080), -1);
    EXPECT_EQ(windows1252_byte(0x110000), -1);
}
