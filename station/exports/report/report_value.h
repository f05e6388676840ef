#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// One value handed to a report: a field of a row object or a named value.
// Null and empty text are different things: null leaves the cell blank, empty
// text writes a text cell holding "".
namespace report {

class Value {
public:
    enum class Kind { null, number, text, boolean, date_time, date, time };

    Value() = default;
    static Value number(double v) { return Value(Kind::number, v); }
    static Value text(const QString &v);
    static Value boolean(bool v) { return Value(Kind::boolean, v ? 1.0 : 0.0); }
    static Value date_time(const QDateTime &v);
    static Value date(const QDate &v);
    static Value time(const QTime &v);
    // Invalid or null variants give null; strings text; numbers, Booleans,
    // dates and times their kind.
    static Value from_variant(const QVariant &v);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::null; }
    bool is_date_kind() const { return kind_ == Kind::date_time || kind_ == Kind::date || kind_ == Kind::time; }
    // Numbers, Booleans (1 or 0) and dates as serial days since 1899-12-30.
    double number_value() const { return number_; }
    const QString &text_value() const { return text_; }
    // The value as it reads inside a longer text ("Serial: <#SerialNumber>").
    QString display_text() const;

private:
    Value(Kind k, double n) : kind_(k), number_(n) {}
    Kind kind_ = Kind::null;
    double number_ = 0;
    QString text_;
};

} // namespace report
