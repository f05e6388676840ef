/*
 * Converts between the sensor's parameter tables and an INI-style file holding part data, the
 * serial number and two parameter sections. For saving, fill_param_sections() turns the tables
 * into text by parameter number, and param_file_bytes() lays that out for write_param_file().
 * Loading goes through read_param_file() and parse_param_file(), which return text only; nothing
 * here converts it back to numbers or checks it against limits. Both directions take their key
 * names from param_file_key(), so a change there affects files already saved.
 */
#include "parameters/param_file.h"

#include "core/platform/ini_file.h"
#include "parameters/param_types.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <vector>

namespace {

const QString s_part_data = QStringLiteral("PartData");
const QString s_device = QStringLiteral("Device");
const QString s_param = QStringLiteral("Param");
const QString s_calib = QStringLiteral("Calib_Param");

void fill_table(std::map<int, QString> &out, const ParamTable &table, const std::array<int32_t, param_count> &types)
{
    out.clear();
    for (int i = 0; i < param_list_number; ++i) {
        const Param_t &e = table[size_t(i)];
        // Entries that are not implemented get no key at all, so a reader can tell them from a
        // value of 0.
        if (!e.implemented)
            continue;
        // The type code decides which member holds the value: codes below text16 are numeric and
        // use Value, the others use text.
        out[i] = types[size_t(i)] < param_code::text16 ? QString::number(e.Value) : e.text;
    }
}

// Returns a view into the caller's characters, so the string behind it must outlive the result.
QStringView without_trailing_blanks(QStringView value)
{
    qsizetype end = value.size();
    while (end > 0 && IniFile::is_blank(value.at(end - 1)))
        --end;
    return value.first(end);
}

// The sensor's padded texts stand in the file as they are; only a value whose
// leading blanks or enclosing quotes reading would strip goes in quotes.
QString param_value_text(const QString &value)
{
    // The test looks at the trimmed text because read_section() drops trailing blanks anyway;
    // padding alone therefore never causes quotes. The value itself is written with its padding.
    const QString significant = without_trailing_blanks(value).toString();
    if (IniFile::text_that_reads_back_as(significant) == significant)
        return value;
    return QStringLiteral("\"") + value + QStringLiteral("\"");
}

void write_section(IniFile &ini, const QString &section, const std::map<int, QString> &values)
{
    for (const auto &[number, value] : values)
        ini.write_string(section, param_file_key(number), param_value_text(value));
}

// Parameter numbers by their keys, names matched as the file matches them.
const QHash<IniName, int> &param_numbers_by_key()
{
    // The strings are static and built before the hash, so the text its IniName keys are made from
    // lasts as long as the hash does.
    static const std::vector<QString> keys = [] {
        std::vector<QString> all;
        for (int i = 0; i < param_list_number; ++i)
            all.push_back(param_file_key(i));
        return all;
    }();
    static const QHash<IniName, int> numbers = [] {
        QHash<IniName, int> by_key;
        for (int i = 0; i < param_list_number; ++i)
            by_key.insert(IniName{keys[size_t(i)]}, i);
        return by_key;
    }();
    return numbers;
}

// One pass over the section's keys, so a file costs time by its size, not
// by the numbers the tables could hold.
void read_section(const IniFile &ini, const QString &section, std::map<int, QString> &out)
{
    const QHash<IniName, int> &numbers = param_numbers_by_key();
    ini.for_each_value(section, [&](QStringView key, QStringView value) {
        const auto number = numbers.constFind(IniName{key});
        // Keys that name no table entry are skipped. If a number is reported twice, the later
        // value replaces the earlier one.
        if (number != numbers.cend())
            out[number.value()] = without_trailing_blanks(value).toString();
    });
}

// Part texts are not trimmed here, and parse_param_file() does not trim them either, unlike
// parameter texts and the serial number.
void write_text(IniFile &ini, const QString &section, const QString &key, const QString &value)
{
    ini.write_string(section, key, IniFile::text_that_reads_back_as(value));
}

} // namespace

QString param_file_key(int number)
{
    // Only the digits are upper-cased, the x stays small: number 10 gives "P_0x0A". Two digits are
    // a minimum, so a larger number would simply get a longer key.
    return QStringLiteral("P_0x") + QString::number(number, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

void fill_param_sections(ParamFileContent &content, const ParamTable &params, const ParamTable &calib_params)
{
    fill_table(content.params, params, params_type);
    fill_table(content.calib, calib_params, calib_params_type);
}

QByteArray param_file_bytes(const ParamFileContent &c)
{
    IniFile ini;
    // An unset part field is written just like an empty one, so the bytes do not keep that
    // difference.
    write_text(ini, s_part_data, QStringLiteral("PartNo"), c.part_no.value_or(QString()));
    write_text(ini, s_part_data, QStringLiteral("PartName"), c.part_name.value_or(QString()));
    write_text(ini, s_part_data, QStringLiteral("PartBatch"), c.part_batch.value_or(QString()));
    write_text(ini, s_part_data, QStringLiteral("PartComment"), c.part_comment.value_or(QString()));
    // The serial number is compared without its trailing blanks (the sensor
    // pads it to 12 characters), so it is filed as a parameter text is.
    ini.write_string(s_device, QStringLiteral("SNR"), param_value_text(c.snr));
    write_section(ini, s_param, c.params);
    write_section(ini, s_calib, c.calib);
    return ini.to_bytes();
}

bool write_param_file(const QString &path, const ParamFileContent &content, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(param_file_bytes(content)) < 0 || !file.commit()) {
        if (error)
            *error = path + ": " + file.errorString();
        return false;
    }
    return true;
}

ParamFileContent parse_param_file(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    ParamFileContent c;
    auto part = [&](const char *key) -> std::optional<QString> {
        // A missing key gives nullopt rather than empty text, so the caller can tell a file
        // without the field from one that blanks it.
        if (!ini.value_exists(s_part_data, QString::fromLatin1(key)))
            return std::nullopt;
        return ini.read_string(s_part_data, QString::fromLatin1(key), QString());
    };
    c.part_no = part("PartNo");
    c.part_name = part("PartName");
    c.part_batch = part("PartBatch");
    c.part_comment = part("PartComment");
    c.snr = without_trailing_blanks(ini.read_string(s_device, QStringLiteral("SNR"), QString())).toString();
    read_section(ini, s_param, c.params);
    read_section(ini, s_calib, c.calib);
    return c;
}

std::optional<ParamFileContent> read_param_file(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + ": " + file.errorString();
        return std::nullopt;
    }
    // Only a failed open gives nullopt; an empty file still yields a content object, with no part
    // fields, no serial number and empty maps.
    return parse_param_file(file.readAll());
}
