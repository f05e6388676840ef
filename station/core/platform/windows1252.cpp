/*
 * Converts between Windows-1252 bytes and Unicode with one 32-entry table for 0x80 to 0x9F;
 * outside that range byte and code point are equal. Decoding indexes the table, encoding searches
 * it.
 */
#include "core/platform/windows1252.h"

#include <QList>
#include <array>

namespace {
// Code points of bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> high_control_range{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};
} // namespace

QString from_windows1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed, and a negative value would miss the range test below.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            text.append(QChar(high_control_range[b - 0x80]));
        else
            text.append(QChar(char16_t(b)));
    }
    return text;
}

int windows1252_byte(char32_t code_point)
{
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
        return int(code_point);
    // The index gives the byte back: U+2122 is found at 25, so the result is 0x80 + 25 = 0x99.
    for (size_t i = 0; i < high_control_range.size(); ++i) {
        if (high_control_range[i] == code_point)
            return int(0x80 + i);
    }
    return -1;
}

QByteArray to_windows1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // UCS-4 joins surrogate pairs first, so one character outside the BMP costs one '?' and not
    // two.
    for (char32_t code_point : text.toUcs4()) {
        const int b = windows1252_byte(code_point);
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}
