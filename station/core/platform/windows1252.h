#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <QString>

// Windows-1252, the code page of every text file and frame the station shares
// with Windows peers. Qt's codecs do not offer it on every build, so the
// station carries its own exact table.
//
// Decoding maps every byte; the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control of the same value,
// as Windows does, so decoding and encoding round-trip every byte string.
QString from_windows1252(QByteArrayView bytes);

// Encoding writes one '?' for each code point the code page cannot hold
// (a surrogate pair counts as one code point).
QByteArray to_windows1252(QStringView text);

// The byte of one code point, or -1 when the code page cannot hold it.
int windows1252_byte(char32_t code_point);
