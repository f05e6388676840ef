#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class MessageTable;

// Language files replace the station's captions, list items and message
// texts. One entry per line in fixed columns, counted from 1:
//   1        line kind (F L B G T X M R C Y S)
//   3-32     form name
//   33-34    variant: "X" every sensor, "T" torque only, "F" force only
//   35-64    control name (S lines: the message index)
//   65-1088  the text
// Every field loses its blanks at both ends.
struct LanguageFileLine {
    QChar kind;
    QString form;
    QString variant;
    QString control;
    QString text;
};

LanguageFileLine cut_language_line(const QString &line);

// unit_type 0 is a torque sensor, 1 a force sensor.
bool language_variant_applies(const QString &variant, int unit_type);

// The ";"-separated texts of an R, C or Y line; at most 101 are taken.
inline constexpr int max_texts_per_language_line = 101;
QStringList split_language_texts(const QString &text);

// The whole file as text: UTF-8 or UTF-16 when it starts with a byte-order
// mark, otherwise Windows-1252.
QString decode_language_file(const QByteArray &bytes);
// Lines split at CR LF, LF or CR; a final line break ends the last line.
QStringList split_language_file_lines(const QString &text);

// The windows side of a language file. Each call reports false when the line
// cannot be applied (no such form, no such control on that form, more texts
// than the control has items); loading then stops at that line.
class LanguageTarget {
public:
    virtual ~LanguageTarget() = default;
    virtual bool set_form_caption(const QString &form, const QString &text) = 0;
    virtual bool set_control_caption(const QString &form, const QString &control, const QString &text) = 0;
    // R lines: texts[0] is the caption, texts[k + 1] item k.
    virtual bool set_radio_group(const QString &form, const QString &control, const QStringList &texts) = 0;
    // C and Y lines: texts[k] is item k.
    virtual bool set_items(const QString &form, const QString &control, const QStringList &texts) = 0;
};

struct LanguageLoadResult {
    // -1: every line applied; 0: the file could not be read;
    // n > 0: loading stopped at line n (counted from 1).
    int failed_line = -1;
    bool ok() const { return failed_line < 0; }
};

LanguageLoadResult apply_language_lines(const QStringList &lines, int unit_type, LanguageTarget &target,
                                        MessageTable &messages);
LanguageLoadResult load_language_file(const QString &path, int unit_type, LanguageTarget &target,
                                      MessageTable &messages);

// "Language file not found! (n)", the operator's message for a failed load.
QString language_load_failure_text(const LanguageLoadResult &result);

// ---- master.lan, the list of every caption and message for translators ----

// One caption line of the master file (kinds F L B G M T R C).
struct MasterLanguageEntry {
    QChar kind;
    QString form;
    QString control;
    QString text;
};

// kind, a blank, form name and control name each padded to 30 characters,
// then the text from column 63.
QString master_language_line(const MasterLanguageEntry &entry);
// S line of message `index`: form "Form1", the index as four digits.
QString master_message_line(int index, const QString &text);

// The whole file: the caption lines, then an S line for every non-empty
// message 0..500; Windows-1252 with CR LF after every line.
QByteArray master_language_file_bytes(const QList<MasterLanguageEntry> &entries, const MessageTable &messages);

inline constexpr const char *master_language_file_name = "master.lan";
