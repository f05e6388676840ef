/*
 * Turns Qt values into the numbers and texts that workbook cells hold. Dates and times of day
 * share one number, whole days plus a fraction of a day, and the kind stored beside it lets
 * display_text turn that number back into the right text. Invalid dates and times become null
 * values instead of numbers.
 */
#include "exports/report/report_value.h"

#include <QTimeZone>
#include <cmath>

namespace report {

namespace {

// Spreadsheet serial day 0 is 1899-12-30 (1900 date system).
constexpr qint64 serial_epoch_julian_day = 2415019;

// For example, 2024-01-01 is Julian day 2460311, which gives serial 45292.
double serial_of(const QDate &d) { return double(d.toJulianDay() - serial_epoch_julian_day); }
// 18:00 is 64800000 ms after midnight, which gives 0.75.
double fraction_of(const QTime &t) { return t.msecsSinceStartOfDay() / 86400000.0; }

} // namespace

Value Value::text(const QString &v)
{
    Value r(Kind::text, 0);
    // A null QString becomes an empty one here, since only Kind::null stands for a missing value.
    r.text_ = v.isNull() ? QString(QLatin1String("")) : v;
    return r;
}

Value Value::date_time(const QDateTime &v)
{
    if (!v.isValid())
        return {};
    return Value(Kind::date_time, serial_of(v.date()) + fraction_of(v.time()));
}

Value Value::date(const QDate &v)
{
    if (!v.isValid())
        return {};
    return Value(Kind::date, serial_of(v));
}

Value Value::time(const QTime &v)
{
    if (!v.isValid())
        return {};
    return Value(Kind::time, fraction_of(v));
}

Value Value::from_variant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return boolean(v.toBool());
    case QMetaType::QString: return text(v.toString());
    // The date and time factories check validity themselves, so a variant holding an invalid date
    // still ends up as null.
    case QMetaType::QDateTime: return date_time(v.toDateTime());
    case QMetaType::QDate: return date(v.toDate());
    case QMetaType::QTime: return time(v.toTime());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return number(v.toDouble());
    default: return text(v.toString());
    }
}

QString Value::display_text() const
{
    switch (kind_) {
    case Kind::null: return {};
    case Kind::text: return text_;
    case Kind::boolean: return number_ != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3".
    case Kind::number: return QString::number(number_, 'g', 15);
    case Kind::date_time:
    case Kind::date:
    case Kind::time: {
        // 45292.75 splits into day 45292 and 0.75 of a day, and reads "2024-01-01 18:00:00".
        const qint64 day = qint64(std::floor(number_));
        const QDate d = QDate::fromJulianDay(day + serial_epoch_julian_day);
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(std::llround((number_ - day) * 86400000.0)) % 86400000);
        if (kind_ == Kind::date)
            return d.toString(QStringLiteral("yyyy-MM-dd"));
        if (kind_ == Kind::time)
            return t.toString(QStringLiteral("HH:mm:ss"));
        return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    }
    }
    return {};
}

} // namespace report
