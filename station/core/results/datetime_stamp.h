#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

// A result's time as the station stores it: days since 1899-12-30 as a
// double, the fraction being the time of day (local time). Its stamp text is
// the double's 64 bits as 16 upper-case hex digits; two stamps are equal
// when the doubles are bit-for-bit equal.
double to_date_time_value(const QDateTime &t);
// An invalid QDateTime for a value that names no day of the years 1 to 9999
// (NaN, infinities, huge numbers: stamps read from files may be anything).
QDateTime from_date_time_value(double v);
bool is_date_time_value(double v);

int64_t get_int_datetime(double date_time);
double get_double_datetime(int64_t bits);
QString get_hex_datetime(double date_time);
// Blanks around the text are ignored; nullopt when it is not a hex number.
std::optional<double> get_double_datetime_from_hex(const QString &stamp);

// Hands out result time stamps that never repeat: a result in the same
// millisecond as the one before is moved up by the smallest step, so every
// grid row and stored line keeps a stamp of its own.
class ResultStampClock {
public:
    double next(double now);

private:
    double last_ = 0;
};
