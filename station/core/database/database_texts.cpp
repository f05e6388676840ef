#include "core/database/database_texts.h"

#include <cmath>

QString database_number_text(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The general form switches to the exponent at printf's bounds; only the
    // exponent is written differently ("1E-5" for "1E-05"). Qt writes it with
    // a decimal point whatever the desktop's language: the C library's
    // printf would write "12,5" on a German desktop, which the server refuses.
    QString text = QString::number(value, 'G', 15);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
        if (exponent[0] == QLatin1Char('-'))
            sign = QStringLiteral("-");
        exponent.remove(0, 1);
    }
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exponent;
}

QStringList database_row_values(const database_results_type &r)
{
    const auto n = database_number_text;
    return {r.scancode,         r.serial,           r.date,           r.time,           r.units,
            n(r.max),           n(r.min),           n(r.avg),         n(r.angle),       QString::number(r.result),
            n(r.max_speed),     n(r.min_speed),     n(r.avg_speed),   n(r.max_power),   n(r.min_power),
            n(r.avg_power),     n(r.clamping_angle), n(r.ostral_max), n(r.ostral_min),  n(r.ostral_avg),
            r.ostral_unit};
}

QString insert_results_statement()
{
    return QStringLiteral("insert into results (f_scancode, f_serial, f_date, f_time, f_unit, f_max, f_min, f_avg, "
                          "f_angle, f_result, f_max_speed, f_min_speed, f_avg_speed, f_max_power, f_min_power, "
                          "f_avg_power, f_clamping_angle, f_ostral_max, f_ostral_min, f_ostral_avg, f_ostral_unit) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

QString odbc_connection_value(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}')))
        return value;
    QString inner = value;
    inner.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

QString database_connection_string(int type, const QString &server, int port, const QString &database_name,
                                   const QString &username, const QString &password)
{
    QString driver;
    if (type == 0)
        driver = QStringLiteral("Driver={MySQL ODBC 8.0 Unicode Driver};");
    else if (type == 1)
        driver = QStringLiteral("Driver={SQL Server};");
    else
        return {};
    const auto v = odbc_connection_value;
    return driver + QStringLiteral("Server=") + v(server) + QStringLiteral(";Port=") + QString::number(port) +
           QStringLiteral(";database=") + v(database_name) + QStringLiteral(";uid=") + v(username) +
           QStringLiteral(";password=") + v(password) + QLatin1Char(';');
}

QString database_time_limits(int type, int connect_seconds, int read_write_seconds)
{
    if (type != 0)
        return {};
    // Both spellings: the MariaDB driver reads CONN_TIMEOUT, READ_TIMEOUT and
    // WRITE_TIMEOUT, the MySQL driver READTIMEOUT and WRITETIMEOUT; each
    // passes over the other's keywords. They follow the connection string's
    // closing ";".
    return QStringLiteral("CONN_TIMEOUT=%1;READ_TIMEOUT=%2;WRITE_TIMEOUT=%2;READTIMEOUT=%2;WRITETIMEOUT=%2")
        .arg(connect_seconds)
        .arg(read_write_seconds);
}
