#include "core/platform/ini_file.h"

#include "core/hex_digit.h"
#include "core/platform/windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdint>

// Blanks as the profile functions skip them (0x1A is the old end-of-file mark).
bool IniFile::is_blank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\v' || u == '\f' || u == '\r' || u == 0x1A;
}

namespace {

QString trimmed_blanks(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && IniFile::is_blank(s.at(first)))
        ++first;
    while (last > first && IniFile::is_blank(s.at(last - 1)))
        --last;
    return s.mid(first, last - first);
}

// Names match as QString::compare without regard to case matches them: code
// point by code point after simple case folding. The folded text is the
// index key, so equal names find each other in one hash look-up.
QString folded_name(const QString &name)
{
    QString folded;
    folded.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            folded += QChar(QChar::highSurrogate(f));
            folded += QChar(QChar::lowSurrogate(f));
        } else {
            folded += QChar(char16_t(f));
        }
    }
    return folded;
}

const QByteArray utf8_bom("\xEF\xBB\xBF");

QString without_line_breaks(QString value)
{
    value.replace(QChar('\n'), QChar(' '));
    return value;
}

// Whether every character has a Windows-1252 byte, so the file can keep that form.
bool fits_windows1252(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        if (QChar::isSurrogate(u) || windows1252_byte(u) < 0)
            return false;
    }
    return true;
}

// The first line or section of a name is the one read and written.
void keep_first(QHash<QString, size_t> &index, const QString &name, size_t position)
{
    if (!index.contains(name))
        index.insert(name, position);
}

bool enclosed_in_quotes(const QString &value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

} // namespace

QString IniFile::text_that_reads_back_as(const QString &value)
{
    const bool stripped = !value.isEmpty() && (is_blank(value.front()) || is_blank(value.back()));
    if (stripped || enclosed_in_quotes(value))
        return QStringLiteral("\"") + value + QStringLiteral("\"");
    return value;
}

QString IniFile::decode_ansi(const QByteArray &bytes)
{
    return from_windows1252(bytes);
}

QByteArray IniFile::encode_ansi(const QString &text)
{
    return to_windows1252(text);
}

bool IniFile::parse_integer(const QString &text, int *value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text.at(i) == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == '0' && (text.at(i + 1) == 'x' || text.at(i + 1) == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return false;
    uint64_t magnitude = 0;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int d = hex_digit_value(text.at(i).unicode());
            if (d < 0)
                return false;
            magnitude = magnitude * 16 + uint64_t(d);
            if (magnitude > 0xFFFFFFFFull)
                return false;
        }
        // A hexadecimal value is a 32-bit pattern: $FFFFFFFF is -1.
        uint32_t pattern = uint32_t(magnitude);
        if (negative)
            pattern = 0u - pattern;
        *value = int32_t(pattern);
        return true;
    }
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return false;
        magnitude = magnitude * 10 + uint64_t(u - '0');
        if (magnitude > limit)
            return false;
    }
    *value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return true;
}

IniFile::IniFile(const QString &file_name) : file_name_(file_name)
{
    load();
}

void IniFile::load()
{
    QFile f(file_name_);
    if (!file_name_.isEmpty() && f.open(QIODevice::ReadOnly))
        parse(f.readAll());
    else
        parse({});
}

void IniFile::parse(const QByteArray &bytes)
{
    sections_.clear();
    sections_.push_back(Section{});
    utf8_ = bytes.startsWith(utf8_bom);
    if (bytes.isEmpty()) {
        index_sections();
        return;
    }
    const QString text = utf8_ ? QString::fromUtf8(bytes.mid(utf8_bom.size())) : decode_ansi(bytes);
    QStringList lines = text.split(QChar('\n'));
    // A final line end does not open another (empty) line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith(QChar('\r')))
            line.chop(1);
        const QString trimmed = trimmed_blanks(line);
        if (trimmed.startsWith(QChar('['))) {
            const qsizetype close = trimmed.lastIndexOf(QChar(']'));
            if (close > 0) {
                Section s;
                s.name = trimmed_blanks(trimmed.mid(1, close - 1));
                s.header = line;
                sections_.push_back(std::move(s));
                continue;
            }
        }
        Line l;
        l.text = line;
        const qsizetype eq = line.indexOf(QChar('='));
        if (eq >= 0) {
            l.key = trimmed_blanks(line.left(eq));
            l.value = line.mid(eq + 1);
            l.is_key = !l.key.isEmpty();
        }
        Section &s = sections_.back();
        if (l.is_key) {
            l.folded_key = folded_name(l.key);
            keep_first(s.first_line_of_key, l.folded_key, s.lines.size());
        }
        s.lines.push_back(std::move(l));
    }
    index_sections();
}

void IniFile::index_sections()
{
    first_section_.clear();
    for (size_t i = 1; i < sections_.size(); ++i)
        keep_first(first_section_, folded_name(sections_[i].name), i);
}

QByteArray IniFile::to_bytes() const
{
    QString text;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section &s = sections_[i];
        if (i > 0)
            text += s.header + QStringLiteral("\r\n");
        for (const Line &l : s.lines)
            text += l.text + QStringLiteral("\r\n");
    }
    if (utf8_ || !fits_windows1252(text))
        return utf8_bom + text.toUtf8();
    return encode_ansi(text);
}

bool IniFile::save(QString *error) const
{
    auto fail = [&](const QString &cause) {
        if (error)
            *error = QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(file_name_), cause);
        return false;
    };
    if (file_name_.isEmpty())
        return fail(QStringLiteral("no file name"));
    const QString folder = QFileInfo(file_name_).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
    QSaveFile f(file_name_);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    // Owner-only before any byte is written: the file holds the database password.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return fail(f.errorString());
    }
    const QByteArray bytes = to_bytes();
    if (f.write(bytes) != bytes.size()) {
        const QString cause = f.errorString();
        f.cancelWriting();
        return fail(cause);
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

const IniFile::Section *IniFile::find_section(const QString &section) const
{
    const auto it = first_section_.constFind(folded_name(trimmed_blanks(section)));
    return it == first_section_.cend() ? nullptr : &sections_[it.value()];
}

IniFile::Section *IniFile::find_section(const QString &section)
{
    return const_cast<Section *>(std::as_const(*this).find_section(section));
}

IniFile::Section &IniFile::section_for_writing(const QString &section)
{
    if (Section *s = find_section(section))
        return *s;
    if (sections_.empty())
        sections_.push_back(Section{});
    Section s;
    s.name = trimmed_blanks(section);
    s.header = QStringLiteral("[") + s.name + QStringLiteral("]");
    sections_.push_back(std::move(s));
    keep_first(first_section_, folded_name(sections_.back().name), sections_.size() - 1);
    return sections_.back();
}

const IniFile::Line *IniFile::find_key(const Section &section, const QString &key)
{
    const auto it = section.first_line_of_key.constFind(folded_name(trimmed_blanks(key)));
    return it == section.first_line_of_key.cend() ? nullptr : &section.lines[it.value()];
}

IniFile::Line *IniFile::find_key(Section &section, const QString &key)
{
    return const_cast<Line *>(find_key(std::as_const(section), key));
}

void IniFile::insert_line(Section &section, size_t position, Line line)
{
    // Appending, the usual case, moves no line.
    if (position < section.lines.size()) {
        for (auto it = section.first_line_of_key.begin(); it != section.first_line_of_key.end(); ++it) {
            if (it.value() >= position)
                ++it.value();
        }
    }
    if (line.is_key)
        keep_first(section.first_line_of_key, line.folded_key, position);
    section.lines.insert(section.lines.begin() + qsizetype(position), std::move(line));
}

void IniFile::erase_line(Section &section, size_t position)
{
    const Line erased = std::move(section.lines[position]);
    section.lines.erase(section.lines.begin() + qsizetype(position));
    for (auto it = section.first_line_of_key.begin(); it != section.first_line_of_key.end(); ++it) {
        if (it.value() > position)
            --it.value();
    }
    if (!erased.is_key)
        return;
    const auto first = section.first_line_of_key.find(erased.folded_key);
    if (first == section.first_line_of_key.end() || first.value() != position)
        return;
    // A later line of the same key, if any, is now the one read and written.
    section.first_line_of_key.erase(first);
    for (size_t i = position; i < section.lines.size(); ++i) {
        if (section.lines[i].is_key && section.lines[i].folded_key == erased.folded_key) {
            section.first_line_of_key.insert(erased.folded_key, i);
            return;
        }
    }
}

bool IniFile::section_exists(const QString &section) const
{
    return find_section(section) != nullptr;
}

bool IniFile::value_exists(const QString &section, const QString &key) const
{
    const Section *s = find_section(section);
    return s && find_key(*s, key);
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList result;
    const Section *s = find_section(section);
    if (!s)
        return result;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        const Line &l = s->lines[i];
        if (l.is_key && s->first_line_of_key.value(l.folded_key) == i)
            result.append(l.key);
    }
    return result;
}

QString IniFile::read_string(const QString &section, const QString &key, const QString &default_value) const
{
    const Section *s = find_section(section);
    const Line *l = s ? find_key(*s, key) : nullptr;
    if (!l)
        return default_value;
    QString value = trimmed_blanks(l->value);
    if (enclosed_in_quotes(value))
        value = value.mid(1, value.size() - 2);
    if (value.size() > max_value_length)
        value.truncate(max_value_length);
    return value;
}

int IniFile::read_integer(const QString &section, const QString &key, int default_value) const
{
    int value = 0;
    return parse_integer(read_string(section, key, QString()), &value) ? value : default_value;
}

bool IniFile::read_bool(const QString &section, const QString &key, bool default_value) const
{
    return read_integer(section, key, default_value ? 1 : 0) != 0;
}

void IniFile::write_string(const QString &section, const QString &key, const QString &value)
{
    Section &s = section_for_writing(section);
    const QString clean = without_line_breaks(value);
    if (Line *l = find_key(s, key)) {
        // The key keeps the spelling it has in the file.
        l->value = clean;
        l->text = l->key + QStringLiteral("=") + clean;
        return;
    }
    Line l;
    l.key = trimmed_blanks(key);
    l.folded_key = folded_name(l.key);
    l.value = clean;
    l.text = l.key + QStringLiteral("=") + clean;
    l.is_key = true;
    // After the section's last key, so blank lines that separate it from the
    // next section stay at its end.
    size_t pos = s.lines.size();
    while (pos > 0 && !s.lines[pos - 1].is_key && trimmed_blanks(s.lines[pos - 1].text).isEmpty())
        --pos;
    insert_line(s, pos, std::move(l));
}

void IniFile::write_integer(const QString &section, const QString &key, int value)
{
    write_string(section, key, QString::number(value));
}

void IniFile::write_bool(const QString &section, const QString &key, bool value)
{
    write_string(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::delete_key(const QString &section, const QString &key)
{
    Section *s = find_section(section);
    if (!s)
        return;
    if (const Line *l = find_key(*s, key))
        erase_line(*s, size_t(l - s->lines.data()));
}

void IniFile::erase_section(const QString &section)
{
    const auto it = first_section_.constFind(folded_name(trimmed_blanks(section)));
    if (it == first_section_.cend())
        return;
    sections_.erase(sections_.begin() + qsizetype(it.value()));
    index_sections();
}
