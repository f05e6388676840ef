/*
 * Settles in two steps which values of a parameter file go to the sensor. plan_param_load compares
 * the file with the sensor's tables and serial number, puts the questions to the target and
 * returns only flags; load_param_values turns those flags into upload values and a list of skipped
 * entries. The tables are only read, so the plan has to be made first and handed on by the caller.
 */
#include "parameters/param_load.h"

#include "core/number_conversions.h"
#include "parameters/param_types.h"

#include <QRegularExpression>
#include <limits>

namespace {

// A parameter file holds decimal integers only.
std::optional<int32_t> read_file_number(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    // Parsing in 64 bits lets 2147483648 be refused here instead of wrapping in the cast below.
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(v);
}

// A missing key and an unreadable value both count as 0, so they match only a sensor whose own
// value is 0.
int32_t file_number_or_zero(const std::map<int, QString> &section, int number)
{
    const auto it = section.find(number);
    return it == section.end() ? 0 : read_file_number(it->second).value_or(0);
}

QString skipped_entry(const char *section, int number, const QString &value, const char *why)
{
    return QStringLiteral("%1 %2 = %3 (%4)")
        .arg(QString::fromLatin1(section), param_file_key(number), value, QString::fromLatin1(why));
}

void load_table(const std::map<int, QString> &section, const char *section_name, bool calibration,
                const ParamTable &table, const std::array<int32_t, param_count> &types, bool texts,
                ParamLoadReport &report)
{
    for (const auto &[number, value] : section) {
        // The number indexes both the table and the type array directly, so the section's keys
        // must be valid indices of both.
        const Param_t &e = table[size_t(number)];
        if (!e.implemented) {
            report.skipped << skipped_entry(section_name, number, value, "not in this sensor");
            continue;
        }
        ParamUploadValue v;
        v.calibration = calibration;
        v.number = number;
        if (types[size_t(number)] >= param_code::text16) {
            if (!texts) {
                report.skipped << skipped_entry(section_name, number, value, "other sensor");
                continue;
            }
            v.text = param_text16(value);
        } else {
            const std::optional<int32_t> n = read_file_number(value);
            if (!n) {
                report.skipped << skipped_entry(section_name, number, value, "no number");
                continue;
            }
            // Values outside the limits are dropped, not moved to the nearest limit as
            // param_raw_from_text does for typed text. Both limits are allowed: with 0 to 1000,
            // 1000 is loaded and 1001 is listed as skipped.
            if (*n < e.min || *n > e.max) {
                report.skipped << skipped_entry(section_name, number, value, "outside the limits");
                continue;
            }
            v.value = *n;
        }
        report.values.push_back(std::move(v));
    }
}

} // namespace

ParamLoadPlan plan_param_load(const ParamFileContent &file, const ParamTable &calib_params,
                              const QString &serial_label, bool read_calib, bool ask_update,
                              ParamLoadTarget &target)
{
    ParamLoadPlan plan;
    const Param_t &base = calib_params[calib_no::range_base];
    const Param_t &exponent = calib_params[calib_no::range_exponent];
    const bool other_range = base.implemented && exponent.implemented &&
                             (file_number_or_zero(file.calib, calib_no::range_base) != base.Value ||
                              file_number_or_zero(file.calib, calib_no::range_exponent) != exponent.Value);
    // With ask_update off, the target is not called at all and loading goes on. A No here returns
    // the plan with nothing to load.
    if (other_range && ask_update && !target.ask_other_sensor_type())
        return plan;
    // From here on a No costs only the calibration; the sensor parameters stay granted.
    plan.load_params = true;
    if (!read_calib)
        return plan;
    if (ask_update && !target.confirm_calibration_overwrite())
        return plan;
    const QString file_serial = QString(file.snr).remove(QRegularExpression(QStringLiteral(" +$")));
    const QString sensor_serial = QString(serial_label).remove(QRegularExpression(QStringLiteral(" +$")));
    const bool same_sensor = file_serial == sensor_serial;
    if (!same_sensor && ask_update && !target.confirm_other_sensor(file_serial))
        return plan;
    plan.load_calib = true;
    // Even after a Yes for another sensor the texts stay out, so this sensor keeps its own
    // identification and serial number; load_table lists them as skipped.
    plan.load_calib_texts = same_sensor;
    return plan;
}

ParamLoadReport load_param_values(const ParamFileContent &file, const ParamLoadPlan &plan, const ParamTable &params,
                                  const ParamTable &calib_params)
{
    ParamLoadReport report;
    if (plan.load_params)
        load_table(file.params, "Param", false, params, params_type, true, report);
    if (plan.load_calib)
        load_table(file.calib, "Calib_Param", true, calib_params, calib_params_type, plan.load_calib_texts, report);
    return report;
}
