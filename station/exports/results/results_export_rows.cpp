/*
 * Converts the text cells of the results grid into typed values for a report template. Each grid
 * row is converted in full before its valid flag decides whether it is kept, so an unreadable
 * required cell stops the export even in an invalidated row. Fields are addressed by their
 * position in field_names(), which must stay in step with the indexes used in
 * build_results_export_rows.
 */
#include "exports/results/results_export_rows.h"

#include "core/number_conversions.h"
#include "core/results/grid_time_text.h"
#include "core/results/results_table.h"

#include <optional>

namespace {

// Numbers, dates and times are read with the forms the grid writes them in
// (date "yyyy-MM-dd", the grid's time format, "." as decimal point); an empty cell
// is no value.
std::optional<double> number_of(const QString &cell)
{
    if (cell.trimmed().isEmpty())
        return std::nullopt;
    return try_str2float(cell.trimmed().toStdString());
}

std::optional<qint64> integer_of(const QString &cell)
{
    if (cell.trimmed().isEmpty())
        return std::nullopt;
    const auto v = try_str2int(cell.trimmed().toStdString());
    if (!v)
        return std::nullopt;
    return *v;
}

// The result code column holds "0x" and hexadecimal digits.
std::optional<qint64> result_code_of(const QString &cell)
{
    // "0x1F", "$1F" and "31" all give 31; an empty cell or a bare "0x" fails to convert and gives
    // no value.
    const QString t = cell.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

// For optional columns: a cell that is empty or does not convert becomes empty text instead of
// stopping the export.
report::Value number_or_empty(const QString &cell)
{
    const auto v = number_of(cell);
    return v ? report::Value::number(*v) : report::Value::text(QString());
}

} // namespace

const QStringList &ResultsExportRow::field_names()
{
    // Built once, on the first call. The order is the index into ResultsExportRow::values: 29
    // fixed names, then 8 torque and angle pairs, 45 in all, which must equal field_count.
    static const QStringList names = [] {
        QStringList n{"Count",     "Date",      "Time",      "Max",        "Min",          "Average",
                      "tUnit",     "Angle",     "Angleunit", "Result",     "Speed_max",    "Speed_min",
                      "Speed_avg", "Power_max", "Power_min", "Power_avg",  "clamping",     "ostral_max",
                      "ostral_min", "ostral_avg", "ostral_unit", "valid",   "toolno",       "toolname",
                      "batch",     "comment",   "ivrel_torque", "ivrel_angle", "ivrel_result"};
        // Pair s takes fields 27 + 2s and 28 + 2s, so s = 1 fills 29 and 30 and s = 8 fills 43 and
        // 44.
        for (int s = 1; s <= 8; ++s)
            n << QStringLiteral("ivrel_torque_s%1").arg(s) << QStringLiteral("ivrel_angle_s%1").arg(s);
        return n;
    }();
    return names;
}

ResultsExportRows build_results_export_rows(const ResultsTable &table, bool export_invalidated)
{
    ResultsExportRows out;
    int count = 1;
    for (int r = 0; r < table.result_count(); ++r) {
        const ResultRow &cells = table.row(r);
        const auto cell = [&](int column) { return cells[size_t(column)]; };
        // Records the grid position and drops the rows already built, so a failed result never
        // carries a partial export. The callers' comma expression runs this first and then returns
        // `out`.
        const auto fail = [&](int column) {
            out.failure = ResultsExportRows::Failure::cell_not_converted;
            out.bad_row = r + 1;
            out.bad_column = column;
            out.rows.clear();
        };
        ResultsExportRow row;
        auto &v = row.values;

        const QDate date = QDate::fromString(cell(1).trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return fail(1), out;
        const QTime time = grid_time_from_text(cell(2));
        if (!time.isValid())
            return fail(2), out;
        v[1] = report::Value::date(date);
        v[2] = report::Value::time(time);
        // Torque and angle values are required: an empty cell fails here just like an unreadable
        // one.
        for (const auto &[field, column] : {std::pair{3, 3}, {4, 4}, {5, 5}, {7, 7}}) {
            const auto n = number_of(cell(column));
            if (!n)
                return fail(column), out;
            v[size_t(field)] = report::Value::number(*n);
        }
        const auto code = result_code_of(cell(9));
        if (!code)
            return fail(9), out;
        v[9] = report::Value::number(double(*code));
        v[6] = report::Value::text(cell(6));
        v[8] = report::Value::text(cell(8));
        for (int column = 10; column <= 19; ++column)
            v[size_t(column)] = number_or_empty(cell(column));
        v[20] = report::Value::text(cell(20));

        // Only "0" marks an invalidated row; a cell that says nothing counts
        // as invalidated too.
        const QString valid_cell = cell(VALIDCOL).trimmed();
        const bool valid = !valid_cell.isEmpty() && valid_cell != QLatin1String("0");
        // An empty cell stays empty in the export instead of appearing as false, although the row
        // is treated as invalidated.
        v[21] = valid_cell.isEmpty() ? report::Value::text(QString()) : report::Value::boolean(valid);

        // The valid flag occupies field 21, so from here on a field lies one above its grid
        // column: field 22 reads column 21, and field 44 reads column 43.
        for (int field = 22; field <= 25; ++field)
            v[size_t(field)] = report::Value::text(cell(field - 1));
        v[26] = number_or_empty(cell(25));
        v[27] = number_or_empty(cell(26));
        const auto ivrel_result = integer_of(cell(27));
        v[28] = ivrel_result ? report::Value::number(double(*ivrel_result)) : report::Value::text(QString());
        for (int field = 29; field <= 44; ++field)
            v[size_t(field)] = number_or_empty(cell(field - 1));

        if (valid || export_invalidated) {
            // Count is given only to kept rows: if the second of three rows is left out, the
            // others get 1 and 2.
            v[0] = report::Value::number(count++);
            out.rows.push_back(std::move(row));
        }
    }
    // Also reached for an empty table. Conversion failures have returned earlier, so this cannot
    // overwrite them.
    if (out.rows.empty())
        out.failure = ResultsExportRows::Failure::nothing_to_export;
    return out;
}
