/*
 * Converts text to 32-bit integers, decimal or hexadecimal, and to finite floating-point numbers.
 * The try_ functions do the parsing and return nothing on failure, while the plain ones turn a
 * failure into 0. Leading spaces and one sign are accepted, but the rest of the text must belong
 * to the number. QString input is first reduced to ASCII and then takes the same path.
 */
#include "core/number_conversions.h"

#include "core/hex_digit.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips spaces only; a tab, or a blank after the number, makes the conversion fail.
std::string_view skip_blanks(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

// Only ASCII can form a number; anything else must make the conversion fail,
// so non-Latin-1 characters become a character that is never a digit.
std::string to_ascii(const QString &text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (QChar c : text)
        out.push_back(c.unicode() < 0x80 ? char(c.unicode()) : '\x7f');
    return out;
}

} // namespace

// The 0 of a failed conversion looks the same as a real "0"; use try_str2int where the difference
// matters.
int32_t str2int(std::string_view text) { return try_str2int(text).value_or(0); }

std::optional<int32_t> try_str2int(std::string_view text)
{
    std::string_view s = skip_blanks(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    size_t prefix = 0;
    // "$1F", "x1F" and "0x1F" all give 31. A lone "0" has no prefix and is read as decimal.
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
        prefix = 1;
    else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        prefix = 2;

    if (prefix > 0) {
        s.remove_prefix(prefix);
        if (s.empty())
            return std::nullopt;
        uint64_t value = 0;
        for (char c : s) {
            const int d = hex_digit_value(char16_t(static_cast<unsigned char>(c)));
            if (d < 0)
                return std::nullopt;
            value = value * 16 + uint64_t(d);
            // Checked after each digit, so the value before the next multiplication fits 32 bits
            // and the 64-bit product cannot overflow.
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // The digits are a 32-bit pattern, not a magnitude: "$FFFFFFFF" gives -1. Negating in
        // unsigned arithmetic wraps without overflow, so "-$1" gives -1 as well.
        const auto pattern = static_cast<uint32_t>(value);
        const uint32_t result = negative ? 0u - pattern : pattern;
        return static_cast<int32_t>(result);
    }

    if (s.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (!is_digit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // One more than the maximum is let through because the sign is applied later:
        // "-2147483648" is valid, while "2147483648" fails at the range check below.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t str2int(const QString &text) { return str2int(to_ascii(text)); }

double str2float(std::string_view text) { return try_str2float(text).value_or(0.0); }

std::optional<double> try_str2float(std::string_view text)
{
    std::string_view s = skip_blanks(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Check the grammar ourselves: from_chars alone would also take "inf",
    // "nan" and hex floats, which are not numbers here.
    size_t i = 0;
    // Digits on both sides of the point count together, so "5." and ".5" pass and "." fails.
    size_t mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
        ++i;
        ++mantissa_digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++mantissa_digits;
        }
    }
    if (mantissa_digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;

    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // The sign was removed beforehand because from_chars takes no leading "+". A value out of
    // range, such as "1e999", comes back as an error and fails here.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

double str2float(const QString &text) { return str2float(to_ascii(text)); }
