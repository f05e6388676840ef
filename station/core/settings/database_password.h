#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The buffer in which the database password is scrambled for the settings
// file: 50 single-byte characters, unused positions zero.
using password_type = std::array<uint8_t, 50>;

// XORs every byte with the build's fixed 50-byte key; applying it twice gives
// the argument back, so the one operation scrambles and unscrambles. This only
// keeps the password from being read over a shoulder; the settings file itself
// is owner-only.
password_type CryptPassword(const password_type &password);

// The settings file form: the scrambled 50-byte buffer as 100 upper-case
// hexadecimal digits. The password is taken as Windows-1252 bytes; the field
// holds 50 of them, a longer password is cut at 50.
QString scramble_database_password(const QString &password);

// Reads the settings file form back: pairs of hex digits up to the first
// character that is not one; up to 50 bytes unscrambled, the text up to the
// first zero byte, blanks and control characters trimmed at both ends. An
// empty or absent value gives the empty password.
QString unscramble_database_password(const QString &hex);
