#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// Strict, locale-free text-to-number conversions used for sensor frames,
// data-exchange files, language files and edit fields. A text that is not
// exactly one number gives 0; there is no error report by design, callers
// treat 0 as "nothing usable".

// Leading blanks, one sign, then decimal digits or hexadecimal digits after
// "$", "x", "X", "0x" or "0X". Hex values are taken as their 32-bit pattern.
int32_t str2int(std::string_view text);
int32_t str2int(const QString &text);
inline int32_t str2int(const char *text) { return str2int(std::string_view(text)); }

// The same grammar as str2int, telling a failed conversion apart from 0.
std::optional<int32_t> try_str2int(std::string_view text);

// Leading blanks, one sign, digits with an optional "." fraction and an
// optional exponent. Always "." as decimal point; no hex form.
double str2float(std::string_view text);
// The same grammar as str2float, telling a failed conversion apart from 0.
std::optional<double> try_str2float(std::string_view text);
double str2float(const QString &text);
inline double str2float(const char *text) { return str2float(std::string_view(text)); }
