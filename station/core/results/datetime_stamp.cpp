/*
 * Converts result times between calendar form, a day-count double and the hex text of its bits.
 * The hex path copies bits and never rounds, while the calendar path rounds to whole milliseconds.
 */
#include "core/results/datetime_stamp.h"

#include <cmath>
#include <cstring>

namespace {
const QDate epoch(1899, 12, 30);
constexpr double ms_per_day = 86400000.0;
} // namespace

double to_date_time_value(const QDateTime &t)
{
    const double days = double(epoch.daysTo(t.date()));
    return days + t.time().msecsSinceStartOfDay() / ms_per_day;
}

bool is_date_time_value(double v)
{
    // Days of the years 1 to 9999.
    constexpr double first_day = -693593.0;
    constexpr double end_day = 2958466.0;
    return std::isfinite(v) && v >= first_day && v < end_day;
}

QDateTime from_date_time_value(double v)
{
    if (!is_date_time_value(v))
        return {};
    // Floor keeps the time of day positive before the epoch too: -1.25 gives day -2 and 0.75,
    // which is 18:00 on 1899-12-28.
    const double day = std::floor(v);
    qint64 ms = qint64(std::llround((v - day) * ms_per_day));
    QDate date = epoch.addDays(qint64(day));
    // Rounding can reach a full 86400000 ms just before midnight, which QTime cannot hold, so it
    // becomes 00:00 of the next day.
    if (ms >= qint64(ms_per_day)) {
        date = date.addDays(1);
        ms -= qint64(ms_per_day);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int64_t get_int_datetime(double date_time)
{
    int64_t bits;
    std::memcpy(&bits, &date_time, sizeof bits);
    return bits;
}

double get_double_datetime(int64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QString get_hex_datetime(double date_time)
{
    // Padding keeps the width fixed: 1.0 gives 3FF0000000000000, and 0.0 gives sixteen zeros.
    return QString::number(quint64(get_int_datetime(date_time)), 16).toUpper().rightJustified(16, '0');
}

std::optional<double> get_double_datetime_from_hex(const QString &stamp)
{
    const QString t = stamp.trimmed();
    if (t.isEmpty() || t.size() > 16)
        return std::nullopt;
    bool ok = false;
    const quint64 bits = t.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return get_double_datetime(int64_t(bits));
}

double ResultStampClock::next(double now)
{
    // Also covers a clock set back: stamps continue from the last one. Near 45000 days a step is
    // about 0.6 microseconds.
    if (now <= last_)
        now = std::nextafter(last_, INFINITY);
    last_ = now;
    return now;
}
