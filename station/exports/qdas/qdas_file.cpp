/*
 * Builds the bytes of the Q-DAS header and value lines from the results grid. Both builders walk
 * qdas_characteristics in the same order and skip entries whose flag is 0 or below, so the n-th
 * numbered header block and the n-th value of a line describe the same quantity. Header texts and
 * grid cells go through bytes(), which blanks control characters before encoding; the separators
 * are added afterwards as raw bytes.
 */
#include "exports/qdas/qdas_file.h"

#include "core/platform/windows1252.h"
#include "core/results/datetime_stamp.h"

namespace {

using Kind = QdasCharacteristic::Kind;

constexpr char field_separator = 0x14;  // DC4: between the fields of one value
constexpr char value_separator = 0x0F;  // SI: between the values of one line
const QByteArray line_end = "\r\n";
// K0002 attribute 129: an invalid value, shown but left out of the
// calculation (255 would be a placeholder that is not shown at all).
constexpr int excluded_value_attribute = 129;

// Blanking has to come before separators are added: DC4, SI, CR and LF lie below 0x20 and would be
// turned into blanks here.
QByteArray bytes(const QString &text) { return to_windows1252(qdas_plain_text(text)); }

QByteArray line(const QString &text) { return bytes(text) + line_end; }

} // namespace

// The order here is the order of the header blocks and of the values in a line. Maximum torque
// stands first, so the time and batch that qdas_value_lines attaches to it follow the first value.
// Each description begins with the blank that separates it from its key.
const std::array<QdasCharacteristic, 14> qdas_characteristics{{
    {&qs_config_t::max_torque, " Max.-Value", 3, Kind::torque},
    {&qs_config_t::min_torque, " Min.-Value", 4, Kind::torque},
    {&qs_config_t::avg_torque, " Avg.-Value", 5, Kind::torque},
    {&qs_config_t::angle, " Angle", 7, Kind::angle},
    {&qs_config_t::max_speed, " Max.-Speed", 10, Kind::speed},
    {&qs_config_t::min_speed, " Min.-Speed", 11, Kind::speed},
    {&qs_config_t::avg_speed, " Avg.-Speed", 12, Kind::speed},
    {&qs_config_t::max_power, " Max.-Power", 13, Kind::power},
    {&qs_config_t::min_power, " Min.-Power", 14, Kind::power},
    {&qs_config_t::avg_power, " Avg.-Power", 15, Kind::power},
    {&qs_config_t::ang_f_trig, " Angle from Trigger", 16, Kind::angle},
    {&qs_config_t::max_ext, " Max. Ext. Value", 17, Kind::external},
    {&qs_config_t::min_ext, " Min. Ext. Value", 18, Kind::external},
    {&qs_config_t::avg_ext, " Avg. Ext. Value", 19, Kind::external},
}};

QString replace_comma(QString text) { return text.replace(QLatin1Char(','), QLatin1Char('.')); }

QString qdas_plain_text(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Covers the codes below 0x20, DEL and 0x80 to 0x9F. Each is replaced one for one, so the
        // length stays the same.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            c = QLatin1Char(' ');
    }
    return out;
}

int qdas_torque_decimals(const ResultsTable &table)
{
    // "12,50" becomes "12.50" with the point at index 2, so 5 - 2 - 1 = 2 decimals; a text without
    // a point gives 0. Trimming keeps trailing blanks from counting as decimals.
    const QString first = replace_comma(table.row(0)[3]).trimmed();
    const qsizetype point = first.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(first.size() - point - 1);
}

QByteArray qdas_header_lines(const QdasHeader &h, const ResultsTable &table)
{
    QByteArray out;
    out += line(QStringLiteral("K0100 14"));
    out += line(QStringLiteral("K1001 ") + h.part_number);
    out += line(QStringLiteral("K1002 ") + h.part_name);
    out += line(QStringLiteral("K1900 ") + h.comment);
    out += line(QStringLiteral("K1021 "));
    out += line(QStringLiteral("K1022 ") + h.company);
    out += line(QStringLiteral("K1202 ") + h.sensor_type + QLatin1Char(' ') + h.serial);
    const QString torque_decimals = QString::number(qdas_torque_decimals(table));
    int q = 0;
    for (const QdasCharacteristic &c : qdas_characteristics) {
        if (h.selection.*c.flag <= 0)
            continue;
        // The number counts selected entries only: with just maximum torque and angle chosen they
        // become /1 and /2, whatever their grid columns 3 and 7.
        const QString k = QLatin1Char('/') + QString::number(++q);
        QString decimals;
        QString unit;
        switch (c.kind) {
        case Kind::torque:
            decimals = torque_decimals;
            unit = h.unit_string;
            break;
        case Kind::angle:
            decimals = QStringLiteral("1");
            unit = QStringLiteral("\u00B0");
            break;
        case Kind::speed:
            decimals = QStringLiteral("1");
            unit = QStringLiteral("rpm");
            break;
        case Kind::power:
            decimals = QStringLiteral("3");
            unit = QStringLiteral("W");
            break;
        case Kind::external:
            decimals = QString::number(h.ext_digits);
            unit = h.ext_unit_string;
            break;
        }
        out += line(QStringLiteral("K2001") + k + QLatin1Char(' ') + QString::number(q));
        out += line(QStringLiteral("K2002") + k + QString::fromLatin1(c.description));
        out += line(QStringLiteral("K2022") + k + QLatin1Char(' ') + decimals);
        if (c.flag == &qs_config_t::max_torque) {
            out += line(QStringLiteral("K2110") + k + QLatin1Char(' ') + h.window1_min);
            out += line(QStringLiteral("K2111") + k + QLatin1Char(' ') + h.window1_max);
        }
        out += line(QStringLiteral("K2142") + k + QLatin1Char(' ') + unit);
    }
    return out;
}

QByteArray qdas_value_lines(const QdasHeader &h, const ResultsTable &table)
{
    QByteArray out;
    if (!table.holds_results())
        return out;
    const QByteArray batch = bytes(h.batch);
    const QByteArray excluded = QByteArray::number(excluded_value_attribute);
    for (int r = 0; r < table.row_count(); ++r) {
        const ResultRow &row = table.row(r);
        // Only the exact text "0" marks a row invalid; an empty cell counts as valid.
        const bool valid = row[VALIDCOL] != QLatin1String("0");
        QByteArray values;
        bool first = true;
        for (const QdasCharacteristic &c : qdas_characteristics) {
            if (h.selection.*c.flag <= 0)
                continue;
            if (!first)
                values += value_separator;
            first = false;
            values += bytes(replace_comma(row[size_t(c.column)]));
            if (c.flag == &qs_config_t::max_torque) {
                const QDateTime when = from_date_time_value(table.results_date(r));
                // The leading char must be joined to a QByteArray; added to a plain string literal
                // it would be pointer arithmetic. An invalid row gives value, 129, time, 0 and
                // batch, with DC4 between them.
                values += field_separator + (valid ? QByteArray("0") : excluded) + field_separator +
                          when.toString(QStringLiteral("dd.MM.yy/HH:mm:ss")).toLatin1() + field_separator + "0" +
                          field_separator + batch;
            } else if (!valid) {
                // In a valid row these values carry no attribute; only maximum torque writes an
                // explicit 0.
                values += field_separator + excluded;
            }
        }
        // With nothing selected no line is written, not even an empty one.
        if (!first)
            out += values + line_end;
    }
    return out;
}
