/*
 * Decodes one fixed-width sensor frame into a database record and the texts of the grid's value
 * columns. parse_result_frame cuts the fields by position, puts the numbers into the record as
 * sent and formats them for the grid through the scale and units of the context. The later groups
 * of fields are optional and are read only when the frame is long enough. read_result_code also
 * serves readers of a finished grid row, so the code text must keep the shape that it accepts.
 */
#include "core/results/result_dataset.h"
#include "core/hex_digit.h"

#include "core/number_conversions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char SO = 0x0E;

// Positions count from 1 at the SO byte; a field beyond the frame is empty.
QByteArray field(const QByteArray &frame, int first, int width)
{
    if (first > frame.size())
        return {};
    // A field that begins inside the frame but runs past its end comes back shortened, so callers
    // that need the full width must check the size.
    return frame.mid(first - 1, width);
}

std::optional<double> strict_number(const QByteArray &text)
{
    return try_str2float(std::string_view(text.constData(), size_t(text.size())));
}

double lenient_number(const QByteArray &text)
{
    return str2float(std::string_view(text.constData(), size_t(text.size())));
}

} // namespace

std::optional<int> read_result_code(const QString &code_text)
{
    if (code_text.isEmpty())
        return 0;
    // Exactly four digits are required, so a code cut short in transfer cannot pass for a smaller
    // one. It also bounds the value at 65535.
    if (code_text.size() != 6 || !code_text.startsWith(QLatin1String("0x")))
        return std::nullopt;
    int code = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = hex_digit_value(code_text.at(i).unicode());
        if (digit < 0)
            return std::nullopt;
        // For "0x0120" the value runs 0, 1, 18, 288.
        code = code * 16 + digit;
    }
    return code;
}

// Decimals written after the point of a number field, at most 8.
static int sent_decimals(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    const qsizetype point = t.indexOf('.');
    if (point < 0)
        return 0;
    int count = 0;
    // Counting stops at the first character that is not a digit: "  12.340" gives 3, and a text
    // without a point gives 0.
    for (qsizetype i = point + 1; i < t.size() && count < 8 && t.at(i) >= '0' && t.at(i) <= '9'; ++i)
        ++count;
    return count;
}

// A value in the selected unit with the decimals the sensor sent; a unit
// that is a power of ten of the sensor's moves the point with it.
static QString torque_text_as_sent(const TorqueScale &scale, double value, const QByteArray &text)
{
    int decimals = sent_decimals(text);
    // With a factor of 1000 the shift is 3, so 1.234 with three decimals becomes 1234 with none;
    // with 0.001 it is -3 and six decimals are shown. Any other factor keeps the sensor's count. A
    // factor of zero or less has no finite logarithm and also leaves the count alone.
    const double shift = std::log10(scale.unit_factor());
    if (std::isfinite(shift) && std::abs(shift - std::round(shift)) < 1e-9)
        decimals = std::clamp(decimals - int(std::round(shift)), 0, 8);
    return fixed(10, decimals, value * scale.unit_factor());
}

ResultDataset parse_result_frame(const QByteArray &frame, const ResultContext &ctx)
{
    ResultDataset r;
    if (frame.size() < 2 || frame.at(0) != SO || frame.at(1) != 'A')
        return r;
    r.is_result = true;
    // The caller must supply a scale; ResultHandler puts in one of unknown range when its context
    // has none.
    TorqueScale &scale = *ctx.scale;
    const double peak = lenient_number(field(frame, 3, 10));
    const double minimum = lenient_number(field(frame, 13, 10));
    const double average = lenient_number(field(frame, 23, 10));
    const double angle = lenient_number(field(frame, 33, 11));
    const QByteArray code = field(frame, 44, 4);
    r.result_code_text = QStringLiteral("0x") + QString::fromLatin1(code);

    auto &rec = r.record;
    rec.serial = QString::fromLatin1(field(frame, 48, 12)).trimmed();
    rec.scancode = ctx.scan_code_label.trimmed();
    rec.max = peak;
    rec.min = minimum;
    rec.avg = average;
    rec.angle = angle;
    rec.units = ctx.unit_type == unit_type_torque ? QStringLiteral("Nm") : QStringLiteral("N");
    // A short or garbled code field must not read as 0 (OK).
    const auto code_value = code.size() == 4 ? read_result_code(r.result_code_text) : std::nullopt;
    r.result_code_readable = code_value.has_value();
    // -1 cannot come out of four hex digits, so it marks an unreadable code without clashing with
    // a real one.
    rec.result = code_value.value_or(-1);
    rec.ostral_unit = ctx.ext_tf == "T" ? QStringLiteral("Nm") : QStringLiteral("N");

    auto &t = r.value_texts; // t[i] is grid column i + 3
    if (scale.range_known()) {
        t[0] = scale.get_torque_string_value(peak);
        t[1] = scale.get_torque_string_value(minimum);
        t[2] = scale.get_torque_string_value(average);
    } else {
        // Range not read yet (a burst right after a reconnect): the decimals
        // the sensor sent, never whole numbers.
        t[0] = torque_text_as_sent(scale, peak, field(frame, 3, 10));
        t[1] = torque_text_as_sent(scale, minimum, field(frame, 13, 10));
        t[2] = torque_text_as_sent(scale, average, field(frame, 23, 10));
    }
    t[3] = scale.unit_string();
    // An external angle replaces only the text shown in the grid; the record keeps the angle from
    // the frame.
    const double shown_angle =
        (ctx.angle_parameter_value == 0 && ctx.external_angle) ? ctx.external_angle_value : angle;
    t[4] = fixed(10, 2, shown_angle);
    t[5] = ctx.angle_unit_string;
    t[6] = r.result_code_text;

    if (frame.size() > 70) {
        struct SpeedPowerField {
            int first, width, decimals;
            double database_results_type::*target;
        };
        const SpeedPowerField fields[] = {
            {60, 10, 2, &database_results_type::max_speed}, {70, 10, 2, &database_results_type::min_speed},
            {80, 10, 2, &database_results_type::avg_speed}, {90, 11, 3, &database_results_type::max_power},
            {101, 11, 3, &database_results_type::min_power}, {112, 11, 3, &database_results_type::avg_power},
        };
        for (size_t i = 0; i < std::size(fields); ++i) {
            const auto &f = fields[i];
            // A blank or garbled field is skipped, so its cell stays empty and no invented number
            // is shown. The six fields fill t[7] to t[12], which are grid columns 10 to 15.
            if (const auto v = strict_number(field(frame, f.first, f.width))) {
                rec.*f.target = *v;
                t[7 + i] = fixed(10, f.decimals, *v);
            }
        }
    }
    // The field is lenient once it holds something, so a blank one has to be caught here to keep
    // column 16 empty.
    if (frame.size() > 123 && !field(frame, 123, 11).trimmed().isEmpty()) {
        rec.clamping_angle = lenient_number(field(frame, 123, 11));
        t[13] = fixed(10, 3, rec.clamping_angle);
    }
    if (frame.size() > 140) {
        struct ExternalField {
            int first;
            double database_results_type::*target;
        };
        const ExternalField fields[] = {{134, &database_results_type::ostral_max},
                                        {144, &database_results_type::ostral_min},
                                        {154, &database_results_type::ostral_avg}};
        for (size_t i = 0; i < std::size(fields); ++i) {
            const QByteArray f = field(frame, fields[i].first, 10);
            // Each external value is optional on its own; a missing one leaves its cell empty, and
            // the next still lands in its own column because the index follows the table.
            if (f.trimmed().isEmpty())
                continue;
            rec.*fields[i].target = lenient_number(f);
            t[14 + i] = get_ext_torque_string_value(rec.*fields[i].target, ctx.ext_unit_factor, ctx.ext_digits);
        }
    }
    t[17] = ctx.ext_unit_string;
    return r;
}
