#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The calibration temperature log: "temperature.csv" on the desktop, one line
// per status record at most once a second, CR LF, 8-bit text.
class TemperatureLog {
public:
    // Creates or empties the file and writes the header. False (with `error`
    // set) when the file cannot be created; logging must then stay off.
    bool rewrite_temp_log(const QString &folder, QString *error = nullptr);

    // Appends one line from the raw record fields (actual torque, 4-digit hex
    // temperature, 8-digit hex A/D value). A line that cannot be written is
    // skipped (false, with `error` naming the file and the cause); the next
    // one tries again. A file removed since logging started is not created
    // again: that is no failure.
    bool write_temp_log(const QByteArray &torque, const QByteArray &temperature, const QByteArray &adc,
                        const QDateTime &now, QString *error = nullptr) const;

    static QByteArray format_line(const QByteArray &torque, const QByteArray &temperature, const QByteArray &adc,
                                  const QDateTime &now);

    QString temp_log_filename;
};
