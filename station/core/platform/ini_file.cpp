#include "core/platform/ini_file.h"

#include "core/hex_digit.h"
#include "core/platform/windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdint>

namespace {

// Blanks as the profile functions skip them (0x1A is the old end-of-file mark).
bool is_blank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\v' || u == '\f' || u == '\r' || u == 0x1A;
}

QString trimmed_blanks(const QString &s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && is_blank(s.at(first)))
        ++first;
    while (last > first && is_blank(s.at(last - 1)))
        --last;
    return s.mid(first, last - first);
}

bool names_equal(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QByteArray utf8_bom("\xEF\xBB\xBF");

QString without_line_breaks(QString value)
{
    value.replace(QChar('\r'), QChar(' '));
    value.replace(QChar('\n'), QChar(' '));
    return value;
}

} // namespace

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
    if (bytes.isEmpty())
        return;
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
        sections_.back().lines.push_back(std::move(l));
    }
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
    return utf8_ ? utf8_bom + text.toUtf8() : encode_ansi(text);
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
    const QString name = trimmed_blanks(section);
    for (size_t i = 1; i < sections_.size(); ++i) {
        if (names_equal(sections_[i].name, name))
            return &sections_[i];
    }
    return nullptr;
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
    return sections_.back();
}

const IniFile::Line *IniFile::find_key(const Section &section, const QString &key)
{
    const QString name = trimmed_blanks(key);
    for (const Line &l : section.lines) {
        if (l.is_key && names_equal(l.key, name))
            return &l;
    }
    return nullptr;
}

IniFile::Line *IniFile::find_key(Section &section, const QString &key)
{
    return const_cast<Line *>(find_key(std::as_const(section), key));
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
    for (const Line &l : s->lines) {
        if (l.is_key && find_key(*s, l.key) == &l)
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
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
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
    l.value = clean;
    l.text = l.key + QStringLiteral("=") + clean;
    l.is_key = true;
    // After the section's last key, so blank lines that separate it from the
    // next section stay at its end.
    auto pos = s.lines.end();
    while (pos != s.lines.begin() && !(pos - 1)->is_key && trimmed_blanks((pos - 1)->text).isEmpty())
        --pos;
    s.lines.insert(pos, std::move(l));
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
    if (Line *l = find_key(*s, key))
        s->lines.erase(s->lines.begin() + (l - s->lines.data()));
}

void IniFile::erase_section(const QString &section)
{
    for (size_t i = 1; i < sections_.size(); ++i) {
        if (names_equal(sections_[i].name, trimmed_blanks(section))) {
            sections_.erase(sections_.begin() + qsizetype(i));
            return;
        }
    }
}
