/*
 * Converts between the raw numbers a sensor holds and the texts an operator sees and types,
 * steered by a type code for each parameter number. Typed text runs from apply_typed_text through
 * param_raw_from_text to convert, and the result is then brought within the entry's limits;
 * param_shown_text and param_unit_label serve the way out. Torque, offset deviation and the off
 * text also depend on the sensor state in ParamTextContext. Both directions must use the same
 * factor for a code, or confirming an unchanged field would alter the value.
 */
#include "parameters/param_types.h"

#include "core/number_conversions.h"
#include "core/values/units.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {
// Numbers not assigned here keep code 0 from the empty initialiser.
constexpr std::array<int32_t, param_count> make_params_type()
{
    std::array<int32_t, param_count> t{};
    t[0x00] = param_code::torque;
    t[0x01] = param_code::time_tenths;
    for (int i : {0x03, 0x04, 0x05, 0x06, 0x0B})
        t[size_t(i)] = param_code::torque;
    t[0x07] = param_code::torque_or_off;
    t[0x08] = t[0x09] = param_code::angle_tenths;
    t[0x0A] = param_code::speed_tenths;
    t[0x18] = param_code::number_or_off;
    return t;
}

constexpr std::array<int32_t, param_count> make_calib_params_type()
{
    std::array<int32_t, param_count> t{};
    t[0x03] = param_code::offset_deviation;
    t[0x04] = param_code::encoder;
    t[0x06] = param_code::exponent;
    t[0x0B] = param_code::scaling_percent;
    t[0x0C] = param_code::percent_hundredths;
    t[0xF0] = t[0xF1] = param_code::text16;
    return t;
}

constexpr double two_pow_17 = 131072.0;

// Round half to even; nothing when the result leaves 32 bits or is no number.
std::optional<int32_t> round_to_int32(double x)
{
    // NaN compares false with both limits and would slip through the range check below, and
    // converting it to an integer is undefined.
    if (!std::isfinite(x))
        return std::nullopt;
    const double r = std::nearbyint(x);
    // The check follows the rounding, so 2147483647.4 is still accepted as the largest value.
    if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(r);
}

std::optional<int32_t> checked_add(int64_t a, int64_t b)
{
    // The sum is formed in 64 bits: 2147483647 + 128 is then a valid number that can be refused,
    // where 32 bits would overflow.
    const int64_t s = a + b;
    if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(s);
}

bool is_off_text(const QString &typed, const ParamTextContext &ctx)
{
    // Without the empty check, a cleared field would match a missing off text and be taken as 0.
    return !ctx.off_text.isEmpty() && typed.compare(ctx.off_text, Qt::CaseInsensitive) == 0;
}

// What a typed text gives: a raw value; `cannot_compute` when it reads as a
// number but the sensor's state gives it no raw value; `unreadable` when it
// is no number at all.
struct Conversion {
    std::optional<int32_t> raw;
    bool unreadable = false;
};
// An empty raw value passed in here equals cannot_compute, so a result that leaves 32 bits ends at
// the entry's minimum and is not rejected as unreadable.
Conversion computed(std::optional<int32_t> raw) { return {raw, false}; }
constexpr Conversion cannot_compute{std::nullopt, false};
constexpr Conversion unreadable{std::nullopt, true};

// Characters outside Latin-1 become "?", which no number contains.
std::optional<double> read_float(const QString &text) { return try_str2float(text.toLatin1().toStdString()); }
std::optional<int32_t> read_int(const QString &text) { return try_str2int(text.toLatin1().toStdString()); }

// Full scale corresponds to 32000 counts, and the unit factor is divided out first. With a factor
// of 2 and a full scale of 20, typing 10 gives 10 / 2 * 32000 / 20 = 8000. The text is read before
// the scale is looked at, so a text that is no number is refused even while the range is unknown.
Conversion torque_raw(const QString &typed, const ParamTextContext &ctx)
{
    const std::optional<double> x = read_float(typed);
    if (!x)
        return unreadable;
    if (!ctx.scale || !ctx.scale->range_known())
        return cannot_compute;
    const double full_scale = ctx.scale->full_scale();
    const double factor = ctx.scale->unit_factor();
    if (full_scale == 0.0 || factor == 0.0)
        return cannot_compute;
    return computed(round_to_int32(*x / factor * 32000.0 / full_scale));
}

// Takes either counts or a percentage. With cal_parameter_0 at 20000, "5%" gives 5 * 320 * 131072
// = 209715200, divided by 20000 and cut to 10485, which param_shown_text shows as "10485 (5.00%)".
Conversion offset_deviation_raw(const QString &typed, const ParamTextContext &ctx)
{
    // The shown form "10485 (5.00%)": only the part before the first blank counts.
    const qsizetype blank = typed.indexOf(' ');
    const QString head = blank >= 0 ? typed.left(blank) : typed;
    const qsizetype percent = head.indexOf('%');
    if (percent < 0) {
        const std::optional<int32_t> counts = read_int(head);
        return counts ? computed(counts) : unreadable;
    }
    if (percent != head.size() - 1)
        return unreadable;
    const std::optional<double> x = read_float(head.left(percent));
    if (!x)
        return unreadable;
    if (ctx.cal_parameter_0 == 0)
        return cannot_compute;
    // This product must fit 32 bits before the division: 52% already gives 2181038080 and so has
    // no raw value, whatever the calibration parameter is.
    const std::optional<int32_t> scaled = round_to_int32(*x * 320.0 * two_pow_17);
    if (!scaled)
        return cannot_compute;
    return computed(int32_t(int64_t(*scaled) / ctx.cal_parameter_0)); // toward zero
}

Conversion scaled_float(const QString &typed, double factor)
{
    const std::optional<double> x = read_float(typed);
    return x ? computed(round_to_int32(*x * factor)) : unreadable;
}

Conversion convert(int code, const QString &text, const ParamTextContext &ctx)
{
    // The helpers rely on this trimming: offset_deviation_raw cuts at the first blank, so a
    // leading one would leave it an empty text.
    const QString typed = text.trimmed();
    switch (code) {
    case param_code::torque:
        return torque_raw(typed, ctx);
    case param_code::time_tenths:
    case param_code::angle_tenths:
    case param_code::speed_tenths:
        return scaled_float(typed, 10.0);
    // The exponent is stored with 128 added, so typing -3 gives 125.
    case param_code::exponent: {
        const std::optional<int32_t> x = read_int(typed);
        return x ? computed(checked_add(*x, 128)) : unreadable;
    }
    // 32768 stands for 100%, so 50 becomes 16384.
    case param_code::scaling_percent:
        return scaled_float(typed, 32768.0 / 100.0);
    case param_code::percent_hundredths:
        return scaled_float(typed, 100.0);
    // The off text gives raw 0, which still passes through the limits in param_raw_from_text; an
    // entry with a minimum above 0 ends at that minimum.
    case param_code::torque_or_off:
        if (is_off_text(typed, ctx))
            return computed(0);
        return torque_raw(typed, ctx);
    case param_code::offset_deviation:
        return offset_deviation_raw(typed, ctx);
    case param_code::number_or_off:
        // The field shows "Off" for 0, so leaving it as shown reads back.
        if (is_off_text(typed, ctx))
            return computed(0);
        [[fallthrough]];
    default: { // plain, encoder
        const std::optional<int32_t> x = read_int(typed);
        return x ? computed(x) : unreadable;
    }
    }
}
} // namespace

const std::array<int32_t, param_count> params_type = make_params_type();
const std::array<int32_t, param_count> calib_params_type = make_calib_params_type();

// Codes without a unit give an empty label. Offset deviation is one of them, because its percent
// sign is part of the shown text.
QString param_unit_label(int code, const ParamTextContext &ctx)
{
    switch (code) {
    case param_code::torque:
    case param_code::torque_or_off:
        return ctx.scale ? ctx.scale->unit_string() : QString();
    case param_code::time_tenths:
        return QStringLiteral("s");
    case param_code::exponent:
        return QStringLiteral("*10^x");
    case param_code::encoder:
        return QStringLiteral("inc./rd.");
    case param_code::scaling_percent:
    case param_code::percent_hundredths:
        return QStringLiteral("%");
    case param_code::angle_tenths:
        return ctx.angle_unit_string;
    case param_code::speed_tenths:
        return ctx.force_sensor ? QString::fromUtf8("\u00B5m/s") : QStringLiteral("rpm");
    default:
        return {};
    }
}

QString param_shown_text(int code, const Param_t &entry, const ParamTextContext &ctx)
{
    const int32_t v = entry.Value;
    switch (code) {
    case param_code::torque:
        return ctx.scale ? ctx.scale->get_torque_string(v) : QString();
    case param_code::time_tenths:
    case param_code::speed_tenths:
        return fixed(5, 1, v / 10.0);
    case param_code::exponent:
        return QString::number(int64_t(v) - 128);
    case param_code::scaling_percent:
        // One raw step is about 0.003%, so three decimals are enough for the shown text to round
        // back to the same raw value.
        return fixed(6, 3, v * 100.0 / 32768.0);
    case param_code::percent_hundredths:
        return fixed(4, 2, v / 100.0);
    case param_code::angle_tenths:
        return fixed(8, 1, v / 10.0);
    case param_code::torque_or_off:
        if (v == 0)
            return ctx.off_text;
        return ctx.scale ? ctx.scale->get_torque_string(v) : QString();
    case param_code::number_or_off:
        return v == 0 ? ctx.off_text : QString::number(v);
    case param_code::offset_deviation: {
        QString s = QString::number(v);
        // Reverses the percentage formula of offset_deviation_raw. Going to double before
        // multiplying keeps the product from overflowing.
        if (v != 0 && ctx.cal_parameter_0 != 0)
            s += " (" + fixed(5, 2, (double(ctx.cal_parameter_0) * v / two_pow_17) / 320.0) + "%)";
        return s;
    }
    case param_code::text16:
        return entry.text;
    default:
        return QString::number(v);
    }
}

// Returns nothing only for text that is no number. A number without a raw value gives the minimum,
// and others are moved to the nearest limit: with 0 to 1000, 1500 gives 1000 and -5 gives 0.
std::optional<int32_t> param_raw_from_text(int code, const QString &typed, const Param_t &entry,
                                           const ParamTextContext &ctx)
{
    const Conversion c = convert(code, typed, ctx);
    if (c.unreadable)
        return std::nullopt;
    const std::optional<int32_t> raw = c.raw;
    if (!raw)
        return entry.min;
    // Limits as the sensor reported them; a sensor reporting min above max
    // gets min, which is where every conversion starts from.
    if (*raw > entry.max)
        return std::max(entry.min, entry.max);
    if (*raw < entry.min)
        return entry.min;
    return *raw;
}

// The result has exactly 16 characters: "AB" gains 14 blanks, and longer text is cut. Leading
// blanks are kept.
QString param_text16(const QString &typed)
{
    return typed.size() >= 16 ? typed.left(16) : typed.leftJustified(16, ' ');
}

// On false the entry is unchanged. True does not mean the number was stored as typed, since it may
// have been limited, so a field has to be refreshed from the entry to show what was stored. Texts
// are accepted whatever they hold; an empty one becomes 16 blanks.
bool apply_typed_text(int code, Param_t &entry, const QString &typed, const ParamTextContext &ctx)
{
    if (code == param_code::text16) {
        entry.text = param_text16(typed);
        return true;
    }
    const std::optional<int32_t> raw = param_raw_from_text(code, typed, entry, ctx);
    if (!raw)
        return false;
    entry.Value = *raw;
    return true;
}
