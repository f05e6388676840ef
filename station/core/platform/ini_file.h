#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

// A section or key name as the ini file's indexes hold it: a view of the name
// where the file keeps it, hashed and compared after simple case folding (as
// QString::compare without regard to case matches names), so that neither
// reading a file nor looking a name up copies or folds a name into a string.
// The folded hash is taken once, when the name is made, and compared first,
// so that probing past other names in the table costs no folding.
class IniName {
public:
    explicit IniName(QStringView name);

    QStringView name() const { return name_; }

    friend bool operator==(const IniName &a, const IniName &b);
    friend size_t qHash(const IniName &n, size_t seed);

private:
    QStringView name_;
    size_t folded_hash_ = 0; // unseeded
};

// A settings text file of the Windows profile ("ini") kind, read and written
// the way the Windows profile functions do, so files move between the
// platforms unchanged:
// - "[section]" lines open sections, "key=value" lines follow; section and key
//   names match without regard to case; the first of two equal keys (and the
//   first of two equal sections) is the one read and written.
// - Reading strips blanks around the value and one pair of enclosing single or
//   double quotes, and returns at most 2047 characters.
// - Writing changes a key in place, appends a new key after the last key of
//   its section and a new section at the end of the file; every other line
//   (unknown keys, comments, blank lines) stays as it was.
// - On disk: Windows-1252 text with CR LF line ends. A file that starts with
//   a UTF-8 byte-order mark (saved so by an editor) is read as UTF-8 and
//   written back the same way, as the profile functions of newer systems do.
//   A file whose text Windows-1252 cannot hold (a folder named "Łódź") is
//   written the same way, so no character becomes "?"; every other file keeps
//   its Windows-1252 form byte for byte.
// The whole file is held in memory, with each section's keys indexed by name,
// so reading a file and looking its keys up costs time in proportion to its
// size however many keys a section holds; save() replaces it atomically.
class IniFile {
public:
    // Longest value text that reading returns, as the profile functions' buffer allows.
    static constexpr int max_value_length = 2047;

    IniFile() = default;
    // Reads `file_name` when it exists; a missing or unreadable file reads as empty.
    explicit IniFile(const QString &file_name);

    const QString &file_name() const { return file_name_; }

    // Replaces the contents with the file's (empty when it cannot be read).
    void load();
    // Replaces the contents with the given file bytes (Windows-1252, any line ends).
    void parse(const QByteArray &bytes);
    // The file as it would be written.
    QByteArray to_bytes() const;
    // Writes the file atomically (temporary file beside it, then rename) with
    // owner-only permissions, since it may hold a password. On failure the old
    // file stays as it was and `error` names the file and the cause.
    bool save(QString *error = nullptr) const;

    bool section_exists(const QString &section) const;
    bool value_exists(const QString &section, const QString &key) const;
    // Key names of a section in file order (first spelling of each).
    QStringList keys(const QString &section) const;
    // Visits the keys of a section in file order (first spelling of each),
    // each with the value read_string gives for it, in one pass over the
    // section; the views last for the call.
    void for_each_value(const QString &section,
                        const std::function<void(QStringView key, QStringView value)> &visit) const;

    QString read_string(const QString &section, const QString &key, const QString &default_value) const;
    // Decimal, or hexadecimal after "$" or "0x" (taken as its 32-bit pattern),
    // with an optional sign; anything else gives `default_value`.
    int read_integer(const QString &section, const QString &key, int default_value) const;
    // An integer, non-zero meaning true; not a number gives `default_value`.
    bool read_bool(const QString &section, const QString &key, bool default_value) const;

    // A line feed in a value would split it into lines that read back as
    // other keys; each is written as a blank instead. A CR is no line end
    // within a line and is kept.
    void write_string(const QString &section, const QString &key, const QString &value);
    void write_integer(const QString &section, const QString &key, int value);
    void write_bool(const QString &section, const QString &key, bool value);

    void delete_key(const QString &section, const QString &key);
    void erase_section(const QString &section);

    // Windows-1252 conversions used for the file and for values that are kept
    // as bytes (the scrambled password). Characters outside the code page
    // become "?".
    static QString decode_ansi(const QByteArray &bytes);
    static QByteArray encode_ansi(const QString &text);

    // The text to write so that read_string gives `value` back: the value
    // itself, or the value in double quotes when reading would strip its
    // enclosing blanks or quotes. A value longer than max_value_length and
    // line feeds cannot come back whole either way.
    static QString text_that_reads_back_as(const QString &value);

    // The blanks that reading strips around a value (blank, tab, vertical
    // tab, form feed, CR and the old end-of-file mark 0x1A).
    static bool is_blank(QChar c);

    // Integer parsing of read_integer, exposed for values read elsewhere.
    static bool parse_integer(QStringView text, int *value);

private:
    // A line's text is only ever replaced whole, never changed in place: the
    // key index views the key name inside it.
    struct Line {
        QString text;             // the line as read or written, without line end
        qsizetype key_start = 0;  // the trimmed key name within `text`
        qsizetype key_size = 0;
        qsizetype value_start = 0; // raw text after "=", untrimmed, runs to the end of `text`
        bool is_key = false;
        bool first_of_key = false; // the line read and written for its key name

        QStringView key() const { return QStringView(text).mid(key_start, key_size); }
        QStringView value() const { return QStringView(text).mid(value_start); }
    };
    struct Section {
        QString name;       // trimmed name between the brackets; empty for lines before the first section
        QString header;     // the header line as read or written
        std::vector<Line> lines;
        // Position in `lines` of the first line of each key name.
        QHash<IniName, size_t> first_line_of_key;
    };

    const Section *find_section(QStringView section) const;
    Section *find_section(QStringView section);
    Section &section_for_writing(const QString &section);
    static const Line *find_key(const Section &section, QStringView key);
    static Line *find_key(Section &section, QStringView key);
    // The text read_string gives for a line's value, before it becomes a string of its own.
    static QStringView readable_value(const Line &line);
    const Line *find_line(const QString &section, const QString &key) const;
    static void index_first(Section &section, size_t position);
    static void insert_line(Section &section, size_t position, Line line);
    static void erase_line(Section &section, size_t position);
    void index_sections();

    QString file_name_;
    bool utf8_ = false; // the file came with a UTF-8 byte-order mark
    std::vector<Section> sections_; // sections_[0] holds the lines before the first section header
    // Position in `sections_` of the first section of each name (never 0).
    QHash<IniName, size_t> first_section_;
};
