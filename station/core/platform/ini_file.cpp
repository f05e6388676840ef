/*
 * Keeps an ini file in memory as sections of whole lines and finds keys through hash indexes whose
 * names are views into the text of those lines. parse cuts the text into lines and fills the
 * indexes; reads go from section to key to line and then through readable_value. Methods that add,
 * replace or remove lines adjust the indexes in the same step, since a stale position or view
 * would make later lookups hit the wrong line. Changes reach the disk only through save, which
 * joins the lines with to_bytes.
 */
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

// The result is a view into the same characters, which lets parse work out a key's offset by
// subtracting data pointers.
QStringView trimmed_blanks(QStringView s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && IniFile::is_blank(s.at(first)))
        ++first;
    while (last > first && IniFile::is_blank(s.at(last - 1)))
        --last;
    return s.mid(first, last - first);
}

// The UTF-16 units of a name after simple case folding, code point by code
// point, one at a time: names match as QString::compare without regard to
// case matches them, and hashing and comparing the units as they come needs
// no folded copy of the name.
class FoldedUnits {
public:
    explicit FoldedUnits(QStringView name) : name_(name) {}

    // The next unit; false after the last.
    bool next(char16_t &unit)
    {
        // A folded code point that took two units left its second one here; it must go out before
        // the name is read further.
        if (pending_low_) {
            unit = pending_low_;
            pending_low_ = 0;
            return true;
        }
        if (i_ >= name_.size())
            return false;
        const char16_t u = name_[i_++].unicode();
        if (u < 0x80) {
            unit = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
            return true;
        }
        char32_t c = u;
        // A high surrogate without its partner is not joined and goes through folding as a single
        // unit, so malformed names can still be compared.
        if (QChar::isHighSurrogate(c) && i_ < name_.size() && name_[i_].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, name_[i_++].unicode());
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(folded)) {
            unit = QChar::highSurrogate(folded);
            pending_low_ = QChar::lowSurrogate(folded);
        } else {
            unit = char16_t(folded);
        }
        return true;
    }

private:
    QStringView name_;
    qsizetype i_ = 0;
    char16_t pending_low_ = 0; // the second unit of a folded code point beyond the BMP; never 0 when set
};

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
        // Only U+0080 to U+009F and characters above U+00FF get this far. The euro sign, U+20AC,
        // has a Windows-1252 byte and passes; "Ł" has none and makes to_bytes choose UTF-8.
        if (QChar::isSurrogate(u) || windows1252_byte(u) < 0)
            return false;
    }
    return true;
}

// The first line or section of a name is the one read and written.
bool keep_first(QHash<IniName, size_t> &index, QStringView name, size_t position)
{
    const IniName key{name};
    // QHash::insert would replace the stored position with the later one, so a name already
    // present has to be turned away first.
    if (index.contains(key))
        return false;
    index.insert(key, position);
    return true;
}

bool enclosed_in_quotes(QStringView value)
{
    // The length check keeps a value that is a single quote character from counting as both its
    // opening and its closing quote.
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
}

} // namespace

// Only a view is kept, so the text behind `name` must stay alive and unchanged for as long as this
// object, or an index entry holding it, is in use.
IniName::IniName(QStringView name) : name_(name)
{
    // FNV-1a over the folded units.
    uint64_t h = 0xcbf29ce484222325ull;
    FoldedUnits units(name);
    char16_t u = 0;
    while (units.next(u)) {
        h ^= u;
        h *= 0x100000001b3ull;
    }
    folded_hash_ = size_t(h);
}

bool operator==(const IniName &a, const IniName &b)
{
    // Equal folded names always hash alike, so different hashes settle the matter. Equal hashes
    // may be a collision and still need the comparison unit by unit.
    if (a.folded_hash_ != b.folded_hash_)
        return false;
    FoldedUnits x(a.name_);
    FoldedUnits y(b.name_);
    char16_t ux = 0;
    char16_t uy = 0;
    for (;;) {
        const bool more_x = x.next(ux);
        const bool more_y = y.next(uy);
        // Both names advance in step, so "port" against "ports" ends here with one side exhausted
        // and the other not, which makes them unequal.
        if (!more_x || !more_y)
            return more_x == more_y;
        if (ux != uy)
            return false;
    }
}

size_t qHash(const IniName &n, size_t seed)
{
    // Mixed with the table's seed so that the low bits the table uses
    // depend on every unit.
    uint64_t h = uint64_t(n.folded_hash_) ^ uint64_t(seed);
    // The shifts bring high bits down and the multiplication carries low bits up. The result
    // depends on nothing but the folded hash and the seed, so names that compare equal keep
    // landing in the same place.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return size_t(h);
}

QString IniFile::text_that_reads_back_as(const QString &value)
{
    const bool stripped = !value.isEmpty() && (is_blank(value.front()) || is_blank(value.back()));
    // Reading removes just one pair of quotes, so the pair added here shields what is inside: a
    // value 'a' with its own quotes is written as "'a'" and comes back with them.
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

// The whole text has to be a number, without blanks around it or characters after it. `*value` is
// written on success only.
bool IniFile::parse_integer(QStringView text, int *value)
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
    // Catches an empty text as well as a lone sign, "$" or "0x", none of which has a digit.
    if (i >= text.size())
        return false;
    uint64_t magnitude = 0;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int d = hex_digit_value(text.at(i).unicode());
            if (d < 0)
                return false;
            magnitude = magnitude * 16 + uint64_t(d);
            // Checked after every digit, so the magnitude stays below 2^32 before the next
            // multiplication and cannot overflow 64 bits, however long the text is.
            if (magnitude > 0xFFFFFFFFull)
                return false;
        }
        // A hexadecimal value is a 32-bit pattern: $FFFFFFFF is -1.
        uint32_t pattern = uint32_t(magnitude);
        // Negation is done on the unsigned pattern, where it wraps: "-$1" gives 0xFFFFFFFF, which
        // is -1, and "-$FFFFFFFF" gives 1.
        if (negative)
            pattern = 0u - pattern;
        *value = int32_t(pattern);
        return true;
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not. The
    // sign is therefore applied in 64 bits, where that magnitude still fits.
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
    // A file that cannot be opened is parsed as empty bytes, so old contents are dropped and the
    // nameless first section is still set up.
    if (!file_name_.isEmpty() && f.open(QIODevice::ReadOnly))
        parse(f.readAll());
    else
        parse({});
}

void IniFile::parse(const QByteArray &bytes)
{
    sections_.clear();
    first_section_.clear();
    // Position 0 is taken by the nameless section before any line is read, so lines ahead of the
    // first header have a place to go.
    sections_.push_back(Section{});
    utf8_ = bytes.startsWith(utf8_bom);
    const QString text = utf8_ ? QString::fromUtf8(bytes.mid(utf8_bom.size())) : decode_ansi(bytes);
    // One pass over the text: every line becomes one string, its key and
    // value are places within it, and its key goes into the index in place.
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        // A final line end does not open another (empty) line.
        QStringView line = all.mid(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = trimmed_blanks(line);
        if (trimmed.startsWith(u'[')) {
            // The last bracket closes the name, so "[a]b]" opens a section "a]b", and text after
            // that bracket survives only in the header. Without a closing bracket the line is
            // treated like any other: "[x=1" becomes the key "[x".
            const qsizetype close = trimmed.lastIndexOf(u']');
            if (close > 0) {
                Section s;
                s.name = trimmed_blanks(trimmed.mid(1, close - 1)).toString();
                s.header = line.toString();
                sections_.push_back(std::move(s));
                continue;
            }
        }
        Section &s = sections_.back();
        // Growing the vector moves lines but not the character buffers of their strings, so the
        // views already in the index stay valid.
        Line &l = s.lines.emplace_back();
        l.text = line.toString();
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            const QStringView key = trimmed_blanks(line.first(eq));
            // Offsets are stored instead of pointers because `line` views the text being parsed,
            // while l.text is a copy. For " Port = 5" key_start is 1, key_size 4 and value_start
            // 7.
            l.key_start = key.data() - line.data();
            l.key_size = key.size();
            l.value_start = eq + 1;
            // A line such as "=5" has no name to look up; it is kept as plain text and written
            // back.
            l.is_key = !key.isEmpty();
        }
        if (l.is_key)
            index_first(s, s.lines.size() - 1);
    }
    index_sections();
}

void IniFile::index_first(Section &section, size_t position)
{
    Line &l = section.lines[position];
    // Sets the flag both ways: true for the line the index points to, false for a later duplicate.
    // keys and for_each_value rely on it to skip duplicates without a lookup.
    l.first_of_key = keep_first(section.first_line_of_key, l.key(), position);
}

void IniFile::index_sections()
{
    first_section_.clear();
    // Starts at 1 because the lines before the first header belong to no named section and must
    // not be found by name.
    for (size_t i = 1; i < sections_.size(); ++i)
        keep_first(first_section_, sections_[i].name, i);
}

QByteArray IniFile::to_bytes() const
{
    QString text;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section &s = sections_[i];
        if (i > 0)
            text += s.header + QStringLiteral("\r\n");
        // Each line gets CR LF, so a file read with bare LF ends, or without one after its last
        // line, is written with CR LF throughout.
        for (const Line &l : s.lines)
            text += l.text + QStringLiteral("\r\n");
    }
    // utf8_ is not changed here. A file that needed UTF-8 only because of one character returns to
    // Windows-1252 when this object is saved after that character is gone.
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
        // Fetched before cancelWriting, which sets an error text of its own.
        const QString cause = f.errorString();
        f.cancelWriting();
        return fail(cause);
    }
    // The bytes have gone to a temporary file so far; commit is the step that puts it in the place
    // of the old one.
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

const IniFile::Section *IniFile::find_section(QStringView section) const
{
    // The name asked for is trimmed as parse trims the names it stores; otherwise " ports " would
    // not find "[ports]".
    const auto it = first_section_.constFind(IniName{trimmed_blanks(section)});
    return it == first_section_.cend() ? nullptr : &sections_[it.value()];
}

IniFile::Section *IniFile::find_section(QStringView section)
{
    // Casting const away is legitimate here, since this overload runs only on a non-const object.
    return const_cast<Section *>(std::as_const(*this).find_section(section));
}

IniFile::Section &IniFile::section_for_writing(const QString &section)
{
    if (Section *s = find_section(section))
        return *s;
    // A default-constructed IniFile has no sections yet. Without this placeholder the new section
    // would take position 0, where to_bytes leaves out the header and index_sections does not
    // look.
    if (sections_.empty())
        sections_.push_back(Section{});
    Section s;
    s.name = trimmed_blanks(section).toString();
    s.header = QStringLiteral("[") + s.name + QStringLiteral("]");
    sections_.push_back(std::move(s));
    // The view is taken from the stored section, not from the local one that was moved away. The
    // reference returned below lasts until sections_ next changes.
    keep_first(first_section_, sections_.back().name, sections_.size() - 1);
    return sections_.back();
}

const IniFile::Line *IniFile::find_key(const Section &section, QStringView key)
{
    const auto it = section.first_line_of_key.constFind(IniName{trimmed_blanks(key)});
    return it == section.first_line_of_key.cend() ? nullptr : &section.lines[it.value()];
}

IniFile::Line *IniFile::find_key(Section &section, QStringView key)
{
    return const_cast<Line *>(find_key(std::as_const(section), key));
}

const IniFile::Line *IniFile::find_line(const QString &section, const QString &key) const
{
    const Section *s = find_section(section);
    return s ? find_key(*s, key) : nullptr;
}

void IniFile::insert_line(Section &section, size_t position, Line line)
{
    // Appending, the usual case, moves no line.
    if (position < section.lines.size()) {
        // Entries at or after the gap move up before the line goes in: inserting at 2 turns 2 into
        // 3 and leaves 1 alone. The new line itself is indexed last, when it can be read at its
        // position. Its key must not be in the section yet, because index_first would leave an
        // existing entry in charge.
        for (auto it = section.first_line_of_key.begin(); it != section.first_line_of_key.end(); ++it) {
            if (it.value() >= position)
                ++it.value();
        }
    }
    section.lines.insert(section.lines.begin() + qsizetype(position), std::move(line));
    if (section.lines[position].is_key)
        index_first(section, position);
}

void IniFile::erase_line(Section &section, size_t position)
{
    // The erased line's text stays alive until its name has left the index.
    const Line erased = std::move(section.lines[position]);
    section.lines.erase(section.lines.begin() + qsizetype(position));
    for (auto it = section.first_line_of_key.begin(); it != section.first_line_of_key.end(); ++it) {
        if (it.value() > position)
            --it.value();
    }
    // A duplicate line has no index entry of its own, so shifting the others was all it needed.
    if (!erased.is_key || !erased.first_of_key)
        return;
    const IniName name{erased.key()};
    section.first_line_of_key.remove(name);
    // A later line of the same key, if any, is now the one read and written.
    for (size_t i = position; i < section.lines.size(); ++i) {
        if (section.lines[i].is_key && IniName{section.lines[i].key()} == name) {
            index_first(section, i);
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
    return find_line(section, key) != nullptr;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList result;
    const Section *s = find_section(section);
    if (!s)
        return result;
    for (const Line &l : s->lines) {
        if (l.is_key && l.first_of_key)
            result.append(l.key().toString());
    }
    return result;
}

void IniFile::for_each_value(const QString &section,
                             const std::function<void(QStringView key, QStringView value)> &visit) const
{
    const Section *s = find_section(section);
    if (!s)
        return;
    // The views point into the lines being walked, so `visit` must not change this object.
    for (const Line &l : s->lines) {
        if (l.is_key && l.first_of_key)
            visit(l.key(), readable_value(l));
    }
}

QStringView IniFile::readable_value(const Line &line)
{
    // Blanks go first, then one pair of quotes, so blanks inside the quotes are kept. The length
    // limit is applied last and does not count the quotes.
    QStringView value = trimmed_blanks(line.value());
    if (enclosed_in_quotes(value))
        value = value.mid(1, value.size() - 2);
    return value.first(std::min<qsizetype>(value.size(), max_value_length));
}

QString IniFile::read_string(const QString &section, const QString &key, const QString &default_value) const
{
    const Line *l = find_line(section, key);
    // The default stands in for a missing key only; a key with nothing after "=" gives an empty
    // string.
    return l ? readable_value(*l).toString() : default_value;
}

int IniFile::read_integer(const QString &section, const QString &key, int default_value) const
{
    const Line *l = find_line(section, key);
    int value = 0;
    // A number outside the 32-bit range gives the default just as text does.
    return l && parse_integer(readable_value(*l), &value) ? value : default_value;
}

bool IniFile::read_bool(const QString &section, const QString &key, bool default_value) const
{
    // Words such as "true" or "yes" are not integers, so they give the default.
    return read_integer(section, key, default_value ? 1 : 0) != 0;
}

// The value is written as given. A caller that needs enclosing blanks or quotes to survive reading
// passes it through text_that_reads_back_as first.
void IniFile::write_string(const QString &section, const QString &key, const QString &value)
{
    Section &s = section_for_writing(section);
    const QString clean = without_line_breaks(value);
    if (Line *l = find_key(s, key)) {
        // The key keeps the spelling it has in the file. Its text is replaced
        // whole, so the name leaves the index before and comes back after.
        const size_t position = size_t(l - s.lines.data());
        // Has to be a copy, because key() views l->text, which is about to be replaced.
        const QString spelling = l->key().toString();
        s.first_line_of_key.remove(IniName{l->key()});
        l->text = spelling + QStringLiteral("=") + clean;
        // The new text starts with the name itself, so blanks around the old name are gone: " Port
        // = 5" set to 6 becomes "Port=6", with offsets 0, 4 and 5.
        l->key_start = 0;
        l->key_size = spelling.size();
        l->value_start = spelling.size() + 1;
        // Position and first_of_key have not changed, so the entry is put back directly without
        // index_first.
        s.first_line_of_key.insert(IniName{l->key()}, position);
        return;
    }
    const QStringView name = trimmed_blanks(key);
    Line l;
    l.text = name.toString() + QStringLiteral("=") + clean;
    l.key_size = name.size();
    l.value_start = name.size() + 1;
    // first_of_key is left to insert_line, which sets it through index_first.
    l.is_key = true;
    // After the section's last key, so blank lines that separate it from the
    // next section stay at its end.
    size_t pos = s.lines.size();
    // With "a=1" and two blank lines, the position goes from 3 back to 1. A comment line stops the
    // walk, so the new key lands after it.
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
    // Only the first line of the key goes. If the section holds a duplicate, that one takes over
    // and the key still exists afterwards.
    if (const Line *l = find_key(*s, key))
        erase_line(*s, size_t(l - s->lines.data()));
}

void IniFile::erase_section(const QString &section)
{
    const auto it = first_section_.constFind(IniName{trimmed_blanks(section)});
    if (it == first_section_.cend())
        return;
    sections_.erase(sections_.begin() + qsizetype(it.value()));
    // Later sections have moved up by one, so the index is rebuilt whole. A second section of the
    // same name, if there is one, becomes the one read and written.
    index_sections();
}
