#pragma once

// Value of one hexadecimal digit (0-9, A-F, a-f), or -1 for any other
// character. Takes char, QChar::unicode() or char16_t alike.
constexpr int hex_digit_value(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Whether `text` (any range of char) is one or more hex digits and nothing else.
template <class Text>
constexpr bool is_hex_text(const Text &text)
{
    bool any = false;
    for (char c : text) {
        if (hex_digit_value(char16_t(static_cast<unsigned char>(c))) < 0)
            return false;
        any = true;
    }
    return any;
}
