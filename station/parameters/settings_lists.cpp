/*
 * Builds the item texts of the settings lists and turns typed text and check states into numbers.
 * The functions share no state: each works from its arguments, and only the language list also
 * reads the file system. Item order is part of the result, because a position stands for a value.
 * Of the two number readers, the strict one gives nothing on a stray character, while the lenient
 * one stops there and keeps what it has.
 */
#include "parameters/settings_lists.h"

#include "core/hex_digit.h"
#include "parameters/device_listing.h"

#include <QDir>
#include <QFileInfo>

QString usb_list_item(const DeviceListing &listing, int i)
{
    const auto n = size_t(i);
    if (listing.running_wine)
        return listing.usb_comport[n];
    return listing.usb_serial[n] + QStringLiteral(" (") + listing.usb_sensortype[n] + QLatin1Char(',') +
           listing.usb_comport[n] + QLatin1Char(')');
}

QStringList com_port_items(const DeviceListing &listing, bool always_name)
{
    QStringList items;
    for (int n = 1; n <= DeviceListing::max_com; ++n) {
        QString item = QStringLiteral("COM") + QString::number(n);
        // The arrays are indexed by the port number itself, so COM1 is looked up in slot 1 and not
        // in slot 0.
        if (always_name || listing.barcode_list_present[size_t(n)])
            item += QStringLiteral(" (") + listing.barcode_list_name[size_t(n)] + QLatin1Char(')');
        items.append(item);
    }
    return items;
}

QStringList export_cycle_items()
{
    QStringList items{QStringLiteral("-")};
    for (int n = 1; n <= 200; ++n)
        items.append(QString::number(n));
    return items;
}

QStringList ivrel_wait_items(const QLocale &locale)
{
    QStringList items;
    // Tenths are split with integer division, so no rounding can creep in: k = 37 gives "3", the
    // separator and "7".
    for (int k = 0; k <= 50; ++k)
        items.append(QString::number(k / 10) + locale.decimalPoint() + QString::number(k % 10));
    return items;
}

QStringList language_items(const QStringList &folders)
{
    QStringList items;
    for (const QString &folder : folders) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.lan")}, QDir::Files, QDir::Unsorted);
        for (const QString &file : files) {
            // The extension is tested again because the next step cuts off four characters without
            // looking at them.
            if (file.contains(QLatin1Char('~')) || !file.endsWith(QStringLiteral(".lan"), Qt::CaseInsensitive))
                continue;
            const QString name = file.left(file.size() - 4).toUpper();
            // Names are compared after upper-casing, so "english.lan" in one folder and
            // "English.LAN" in a later one give a single item.
            if (!items.contains(name))
                items.append(name);
        }
    }
    return items;
}

QString not_present_item(const QString &value) { return value + QStringLiteral(" (not present)"); }

std::optional<int> strict_whole_number(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (text.mid(i, 1) == QLatin1String("$")) {
        base = 16;
        i += 1;
    } else if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    // An empty text, a lone sign or a bare "$" ends here, as no digit follows.
    if (i >= text.size())
        return std::nullopt;
    qint64 v = 0;
    for (qsizetype k = i; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        const int digit = base == 10 ? (c >= u'0' && c <= u'9' ? int(c - u'0') : -1) : hex_digit_value(c);
        if (digit < 0)
            return std::nullopt;
        v = v * base + digit;
        // Checking after every digit keeps the 64-bit sum from overflowing, however long the text
        // is.
        if (v > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16) {
        // A hexadecimal text is taken as its 32-bit pattern.
        const auto pattern = uint32_t(v);
        // "$FFFFFFFF" gives -1, and so does "-$1", since negating wraps within 32 bits.
        return int32_t(negative ? 0u - pattern : pattern);
    }
    const qint64 value = negative ? -v : v;
    // The loop lets magnitudes up to 4294967295 through, so the signed range is tested here:
    // "-2147483648" passes, "2147483648" does not.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}

int lenient_whole_number(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        // A magnitude above INT32_MAX makes the whole result 0, not a clipped number.
        if (v > INT32_MAX)
            return 0;
    }
    return int(negative ? -v : v);
}

int mask_from_checks(int old_mask, const QList<bool> &checked)
{
    auto mask = uint32_t(old_mask);
    // The limit of 32 keeps the shift within the mask's width. With old mask 10 (binary 1010) and
    // checks {true, false}, bit 0 is set and bit 1 cleared, giving 9; bit 3 stays.
    for (qsizetype n = 0; n < checked.size() && n < 32; ++n) {
        const uint32_t bit = 1u << n;
        mask = checked[n] ? (mask | bit) : (mask & ~bit);
    }
    return int(mask);
}
