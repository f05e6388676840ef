/*
 * Reads language files into the station's captions and messages, and builds the master list for
 * translators. On loading, the bytes are decoded to text, split into lines, and each line is cut
 * into its fixed columns; lines for the connected sensor type then go to the LanguageTarget or the
 * MessageTable. The first line the target refuses ends the load, and its number is the result. The
 * master side runs the other way, from entries and messages to Windows-1252 bytes.
 */
#include "core/texts/language_file.h"
#include "core/values/units.h"

#include "core/texts/message_texts.h"
#include "core/number_conversions.h"
#include "core/platform/windows1252.h"

#include <QFile>
#include <QStringDecoder>

namespace {
// Blanks here are every character up to and including the space, as the
// files' authors' tools trim them; a non-breaking space is text.
QString trim_blanks(const QString &s)
{
    // The two ends move towards each other and stop when they meet, so a text of blanks alone
    // gives an empty string.
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s.at(first).unicode() <= ' ')
        ++first;
    while (last > first && s.at(last - 1).unicode() <= ' ')
        --last;
    return s.mid(first, last - first);
}

// Columns counted from 1, as in the file description.
QString column(const QString &line, qsizetype first, qsizetype width)
{
    // mid() cuts at the end of the line, so a line too short for a column yields an empty field
    // instead of an error.
    return trim_blanks(line.mid(first - 1, width));
}

// leftJustified() pads but does not shorten: a name over 30 characters would push the columns
// after it to the right.
QString pad30(const QString &s) { return s.leftJustified(30, QLatin1Char(' ')); }
} // namespace

LanguageFileLine cut_language_line(const QString &line)
{
    LanguageFileLine cut;
    cut.kind = line.isEmpty() ? QChar() : line.at(0);
    cut.form = column(line, 3, 30);
    cut.variant = column(line, 33, 2);
    cut.control = column(line, 35, 30);
    cut.text = column(line, 65, 1024);
    return cut;
}

bool language_variant_applies(const QString &variant, int unit_type)
{
    // The comparison is exact. An empty variant matches nothing, which is how blank and short
    // lines drop out of a load.
    return variant == QLatin1String("X") || (variant == QLatin1String("T") && unit_type == unit_type_torque) ||
           (variant == QLatin1String("F") && unit_type == unit_type_force);
}

QStringList split_language_texts(const QString &text)
{
    // Empty parts are kept because a text's position is its item number: "a;;c" gives three texts,
    // and "c" stays at index 2.
    QStringList texts = text.split(QLatin1Char(';'));
    // The station has always held one line's texts in a fixed array; texts
    // beyond it are dropped rather than written past its end.
    if (texts.size() > max_texts_per_language_line)
        texts.resize(max_texts_per_language_line);
    return texts;
}

QString decode_language_file(const QByteArray &bytes)
{
    auto decode = [&](QStringConverter::Encoding encoding, qsizetype bom_size) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(bytes.mid(bom_size)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringConverter::Utf16BE, 2);
    // A UTF-8 file without its mark also ends up here, and each of its non-ASCII characters would
    // then be read as several.
    return from_windows1252(bytes);
}

QStringList split_language_file_lines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    // Empty lines are kept so that line numbers match the file: "a", CR LF, LF, "b" gives "a", ""
    // and "b". The LF after a CR is skipped, or it would count as a line of its own.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

LanguageLoadResult apply_language_lines(const QStringList &lines, int unit_type, LanguageTarget &target,
                                        MessageTable &messages)
{
    int n = 0;
    for (const QString &raw : lines) {
        // Counted before the variant check, so skipped lines count too and the reported number is
        // the line's place in the file.
        ++n;
        const LanguageFileLine line = cut_language_line(raw);
        if (!language_variant_applies(line.variant, unit_type))
            continue;
        // Stays true for S lines and unknown kinds, so neither can stop the load.
        bool applied = true;
        switch (line.kind.unicode()) {
        case 'F':
            applied = target.set_form_caption(line.form, line.text);
            break;
        case 'L':
        case 'B':
        case 'G':
        case 'T':
        case 'X':
        case 'M':
            applied = target.set_control_caption(line.form, line.control, line.text);
            break;
        case 'R':
            applied = target.set_radio_group(line.form, line.control, split_language_texts(line.text));
            break;
        case 'C':
        case 'Y':
            applied = target.set_items(line.form, line.control, split_language_texts(line.text));
            break;
        case 'S':
            // An index outside the table is ignored by the table itself.
            messages.set(str2int(line.control), line.text);
            break;
        default:
            break;
        }
        // Nothing is rolled back: captions and messages from the lines before this one stay
        // replaced.
        if (!applied)
            return {n};
    }
    return {};
}

LanguageLoadResult load_language_file(const QString &path, int unit_type, LanguageTarget &target,
                                      MessageTable &messages)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {0};
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after a read error; this check keeps a partly read file
    // from being applied.
    if (file.error() != QFileDevice::NoError)
        return {0};
    return apply_language_lines(split_language_file_lines(decode_language_file(bytes)), unit_type, target, messages);
}

QString language_load_failure_text(const LanguageLoadResult &result)
{
    return QStringLiteral("Language file not found! (%1)").arg(result.ok() ? 0 : result.failed_line);
}

QString master_language_line(const MasterLanguageEntry &entry)
{
    // 1 + 1 + 30 + 30 characters come before the text. There is no variant field, so these lines
    // do not have the column layout that cut_language_line reads.
    return QString(entry.kind) + QLatin1Char(' ') + pad30(entry.form) + pad30(entry.control) + entry.text;
}

QString master_message_line(int index, const QString &text)
{
    // Message 7 becomes "0007" in the control column.
    return master_language_line({QLatin1Char('S'), QStringLiteral("Form1"),
                                 QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0')), text});
}

QByteArray master_language_file_bytes(const QList<MasterLanguageEntry> &entries, const MessageTable &messages)
{
    QString text;
    for (const MasterLanguageEntry &entry : entries)
        text += master_language_line(entry) + QLatin1String("\r\n");
    // 501..600 are never written: they hold no captions of their own.
    for (int j = 0; j <= 500; ++j) {
        if (!messages[j].isEmpty())
            text += master_message_line(j, messages[j]) + QLatin1String("\r\n");
    }
    return to_windows1252(text);
}
