/*
 * Creates the temperature CSV file and appends lines to it. rewrite_temp_log must run first,
 * because it stores the path that write_temp_log opens anew for each line. format_line turns the
 * raw field texts into numbers and builds the line without touching the file.
 */
#include "core/values/temperature_log.h"

#include "core/hex_digit.h"
#include "core/number_conversions.h"
#include "core/values/units.h"

#include <QDir>
#include <QFile>

namespace {
// "°" is 0xB0 in Windows-1252.
const QByteArray header = QByteArray("Date;Time;Temp (\xB0" "C);Torque (Nm);adc\r\n");
} // namespace

bool TemperatureLog::rewrite_temp_log(const QString &folder, QString *error)
{
    temp_log_filename = QDir(folder).filePath(QStringLiteral("temperature.csv"));
    QFile f(temp_log_filename);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(header) != header.size()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QByteArray TemperatureLog::format_line(const QByteArray &torque, const QByteArray &temperature, const QByteArray &adc,
                                       const QDateTime &now)
{
    // Text that is not hex counts as 0. The cast through 16 bits keeps negative temperatures:
    // "FFF0" becomes -16, written as -1.000.
    const int16_t temp_raw = is_hex_text(temperature) ? int16_t(uint16_t(str2int("$" + temperature.toStdString()))) : 0;
    const int32_t adc_value = is_hex_text(adc) ? str2int("$" + adc.toStdString()) : 0;
    QByteArray line;
    line += now.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + " ; ";
    line += now.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ";";
    line += fixed(8, 3, temp_raw / 16.0).toLatin1() + ";";
    line += fixed(12, 8, str2float(torque.toStdString())).toLatin1() + ";";
    line += QByteArray::number(adc_value) + "\r\n";
    return line;
}

bool TemperatureLog::write_temp_log(const QByteArray &torque, const QByteArray &temperature, const QByteArray &adc,
                                    const QDateTime &now, QString *error) const
{
    // Logging was started by creating the file; a file removed since then is
    // not created again behind the operator's back.
    QFile f(temp_log_filename);
    if (!f.exists())
        return true;
    const QByteArray line = format_line(torque, temperature, adc, now);
    // flush() pushes the buffered line out here, so that a failed write shows in the return value
    // instead of passing unnoticed when the file closes.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(line) != line.size() || !f.flush()) {
        if (error)
            *error = temp_log_filename + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}
