/*
 * Holds the number formatting and unit conversion for measured values. TorqueScale combines the
 * measuring range with the selected unit: raw counts become sensor units through full_scale, are
 * multiplied by the unit factor, and are written by fixed with decimals that suit the full scale.
 * Set range and unit before asking for texts, since both decide the result. The remaining
 * functions look up unit tables and choose the visible value boxes.
 */
#include "core/values/units.h"

#include <charconv>
#include <cmath>

// Keeps lookups inside the tables and off their unused row 0: 0 and 9 both give 3.
int valid_unit_index(int index) { return (index >= 1 && index <= unit_count) ? index : default_unit_selected; }

QString unit_text(int unit_type, int index)
{
    const auto &table = unit_type == unit_type_torque ? unit_t : unit_f;
    return QString::fromUtf8(table[size_t(valid_unit_index(index))].text);
}

double unit_factor_of(int unit_type, int index)
{
    const auto &table = unit_type == unit_type_torque ? unit_t : unit_f;
    return table[size_t(valid_unit_index(index))].factor;
}

namespace {

QString to_fixed_text(double value, int decimals)
{
    // Holds the 309 integer digits of the largest double with sign, point and 89 decimals; if the
    // text does not fit, to_chars reports an error and the result is "0".
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

int integer_digits(double magnitude)
{
    // Also keeps 0 away from log10. Above this, 999.9 has 3 digits and 1000 has 4.
    if (magnitude < 1.0)
        return 0;
    return int(std::floor(std::log10(magnitude))) + 1;
}

} // namespace

// Rounds first and pads afterwards: fixed(6, 3, 1234.5678) has room for two decimals, rounds to
// 1234.57 and writes "1234.570". NaN and infinity give "0".
QString fixed(int p, int d, double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    d = std::max(d, 0);
    p = std::max(p, 1);
    const double magnitude = std::fabs(value);
    if (integer_digits(magnitude) > p) {
        // Exponent form: p significant digits.
        char buf[64];
        // One digit stands before the point, hence p - 1 decimals: fixed(3, 0, 12345) gives
        // "1.23E+04".
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, p - 1);
        QString s = QString::fromLatin1(buf, int(r.ptr - buf)).toUpper();
        return s;
    }
    int decimals = d;
    if (magnitude > 0.0) {
        const int first_digit = int(std::floor(std::log10(magnitude))); // 10^first_digit
        decimals = std::min(d, std::max(p - 1 - first_digit, 0));
    }
    const std::string rounded_text = to_fixed_text(value, decimals).toStdString();
    double rounded = 0.0;
    std::from_chars(rounded_text.data(), rounded_text.data() + rounded_text.size(), rounded);
    // For example, fixed(3, 1, 999.6) rounds to 1000, which has four digits, so the second call
    // writes "1.00E+03".
    if (integer_digits(std::fabs(rounded)) > p)
        return fixed(p, d, rounded); // rounding carried into one more digit
    // Replacing a rounded zero by plain 0.0 drops the sign of negative zero, so -0.001 with two
    // decimals reads "0.00".
    QString text = to_fixed_text(rounded == 0.0 ? 0.0 : rounded, d);
    if (text.startsWith('-') && rounded == 0.0)
        text.remove(0, 1);
    return text;
}

std::optional<int> decimals_for_full_scale(double fs)
{
    constexpr std::array<double, 9> limits{10000, 1000, 100, 10, 1, 0.1, 0.01, 0.001, 0.0001};
    for (size_t i = 0; i < limits.size(); ++i) {
        // The position in the table is the number of decimals: 200 first reaches the limit 100 at
        // position 2. The small tolerance lets a full scale that arithmetic left just below a
        // limit still match it.
        if (fs >= limits[i] * (1 - 1e-12))
            return int(i);
    }
    return std::nullopt;
}

AxisUnitTexts axis_unit_texts(int unit_type)
{
    if (unit_type == unit_type_torque)
        return {QStringLiteral("rpm"), QStringLiteral("W"), QString::fromUtf8("\u00B0")};
    return {QString::fromUtf8("\u00B5m/s"), QStringLiteral("W"), QString::fromUtf8("\u00B5m")};
}

void TorqueScale::set_range(std::optional<int> base, std::optional<int> exponent)
{
    base_ = base;
    exponent_ = exponent;
}

void TorqueScale::set_unit(int unit_type, int unit_selected)
{
    // Any type other than torque is stored as force, so the table lookups and unit_type() agree.
    unit_type_ = unit_type == unit_type_torque ? unit_type_torque : unit_type_force;
    unit_selected_ = valid_unit_index(unit_selected);
    unit_factor_ = unit_factor_of(unit_type_, unit_selected_);
    unit_string_ = unit_text(unit_type_, unit_selected_);
}

double TorqueScale::full_scale() const
{
    if (!range_known())
        return 0.0;
    // The exponent is stored with 128 added: base 2 and exponent 130 give 2 x 10^2 = 200.
    return double(*base_) * std::pow(10.0, double(*exponent_ - 128));
}

double TorqueScale::get_torque_nm(int raw) const
{
    if (!range_known())
        return 0.0;
    return double(raw) * full_scale() / 32000.0;
}

double TorqueScale::get_torque(int raw) const
{
    // An unknown range gives a huge number here, while get_torque_nm gives 0; callers must not
    // swap the two.
    if (!range_known())
        return 9999999999999999999999.9;
    // The full scale read back from its decimal text "<base>E<exp>", as the
    // angle trigger has always computed it.
    const QString text = QString::number(*base_) + "E" + QString::number(*exponent_ - 128);
    return double(raw) * text.toDouble() / 32000.0;
}

QString TorqueScale::get_torque_string(int raw) const
{
    if (!range_known())
        return {};
    // Decimals follow the full scale in the selected unit: 200 Nm gives two decimals in Nm, but
    // 200000 in mNm gives none. A full scale below the table gets 8.
    const auto decimals = decimals_for_full_scale(full_scale() * unit_factor_);
    return fixed(6, decimals.value_or(8), get_torque_nm(raw) * unit_factor_);
}

// Besides returning the text, this updates global_digits, which is why it is not const. With an
// unknown range, the decimals come from the chart extremes, or are 0 without them.
QString TorqueScale::get_torque_string_value(double v, const std::function<std::pair<double, double>()> &chart_extremes)
{
    if (range_known()) {
        const int decimals = decimals_for_full_scale(full_scale() * unit_factor_).value_or(8);
        global_digits = decimals;
        return fixed(6, decimals, v * unit_factor_);
    }
    global_digits = 255;
    int decimals = 0;
    if (chart_extremes) {
        const auto [largest, smallest] = chart_extremes();
        for (double x : {largest, smallest}) {
            int count = 0;
            double y = x;
            // Bounded: a double has at most ~17 significant decimals.
            while (std::isfinite(y) && y != std::round(y) && count < 15) {
                y *= 10;
                ++count;
            }
            decimals = std::max(decimals, count);
        }
    }
    return fixed(6, decimals, v * unit_factor_);
}

QString TorqueScale::get_torque_string_value_loaded(double v) const
{
    const double scaled = v * unit_factor_;
    // Four decimals, halves to the even neighbour.
    const double rounded = std::nearbyint(scaled * 10000.0) / 10000.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'g', 15);
}

QString get_ext_torque_string_value(double v, double ext_unit_factor, int ext_digits)
{
    return fixed(10, ext_digits, ext_unit_factor * v);
}

std::array<bool, 24> visible_value_items(const ValueItemInputs &in)
{
    std::array<bool, 24> shown{};
    for (int i = 0; i < 24; ++i) {
        if (!(in.visible_values_main & (1 << i)))
            continue;
        // Boxes 3 and 5 to 13 need an angle. An external encoder brings back box 3 alone, so the
        // default mask 0x001F without any angle shows 0, 1, 2 and 4.
        const bool angle_dependent = i == 3 || (i >= 5 && i <= 13);
        shown[size_t(i)] = in.sensor_measures_angle || !angle_dependent || (i == 3 && in.external_angle);
    }
    return shown;
}
