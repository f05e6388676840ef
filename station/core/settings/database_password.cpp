/*
 * Converts the database password between its text and the hex text of the settings file by way of
 * a fixed 50-byte buffer. Both directions run the same XOR step, so the zero padding behind a
 * short password comes back as zero bytes, and the first of these ends the text on reading.
 */
#include "core/settings/database_password.h"

#include "core/hex_digit.h"
#include "core/platform/ini_file.h"

namespace {

// Any fixed value serves; changing it makes stored passwords read back as
// other passwords, so it never changes between versions.
constexpr password_type scrambling_key{
    0xF5, 0xB4, 0xE5, 0x46, 0x43, 0x1B, 0x3F, 0x63, 0xCD, 0x2E, 0x5E, 0x20, 0x9F, 0xA3, 0x0B, 0xF4, 0x94,
    0xE5, 0x67, 0xC4, 0x9A, 0x53, 0xDA, 0xA7, 0x0F, 0x34, 0xA7, 0x80, 0x8E, 0xDE, 0x74, 0x5E, 0xD1, 0x5A,
    0x53, 0x77, 0xDF, 0x06, 0x78, 0x3B, 0x01, 0x13, 0x12, 0x70, 0xF4, 0x59, 0xC1, 0xF1, 0x08, 0x6B};

} // namespace

password_type CryptPassword(const password_type &password)
{
    password_type result{};
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = uint8_t(password[i] ^ scrambling_key[i]);
    return result;
}

QString scramble_database_password(const QString &password)
{
    password_type buffer{};
    const QByteArray bytes = IniFile::encode_ansi(password);
    for (qsizetype i = 0; i < bytes.size() && size_t(i) < buffer.size(); ++i)
        buffer[size_t(i)] = uint8_t(bytes[i]);
    const password_type scrambled = CryptPassword(buffer);
    QString hex;
    hex.reserve(int(scrambled.size()) * 2);
    // Two digits per byte with a leading zero, so 11 gives 0B; without the padding the pairwise
    // reading would lose step.
    for (const uint8_t b : scrambled)
        hex += QStringLiteral("%1").arg(b, 2, 16, QChar('0')).toUpper();
    return hex;
}

QString unscramble_database_password(const QString &hex)
{
    password_type buffer{};
    size_t count = 0;
    // Testing i + 1 keeps both digits of a pair inside the text; a single digit left at the end is
    // ignored.
    for (qsizetype i = 0; i + 1 < hex.size() && count < buffer.size(); i += 2) {
        const int high = hex_digit_value(hex.at(i).unicode());
        const int low = hex_digit_value(hex.at(i + 1).unicode());
        if (high < 0 || low < 0)
            break;
        buffer[count++] = uint8_t(high * 16 + low);
    }
    // An all-zero buffer would leave the XOR as the key bytes, not as an empty text, so a value
    // without one valid pair ends here.
    if (count == 0)
        return {};
    const password_type plain = CryptPassword(buffer);
    QByteArray bytes;
    for (const uint8_t b : plain) {
        if (b == 0)
            break;
        bytes.append(char(b));
    }
    // Blanks and control characters (all bytes up to the blank) go at both ends.
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && uint8_t(bytes[first]) <= 0x20)
        ++first;
    while (last > first && uint8_t(bytes[last - 1]) <= 0x20)
        --last;
    return IniFile::decode_ansi(bytes.mid(first, last - first));
}
