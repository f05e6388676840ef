#pragma once

#include "core/results/result_dataset.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>

// The daily result text file: one line per result from the sensor, 18
// fields separated by ";", CR LF, one file per sensor and day (and per scan
// code when so configured).
class ResultTextFile {
public:
    struct Settings {
        QString folder;                     // auto_save_results_path
        bool start_with_scan_code = false;  // start_result_with_scancode > 0
    };

    // File name, or nullopt when the prefix or serial number would leave
    // the folder.
    static std::optional<QString> file_name(const Settings &s, const QString &scan_code, const QString &serial,
                                            const QDate &day);
    // The line of one result: `row` is its grid row (texts of columns 3..20),
    // `comment` the comment edit's text.
    static QByteArray format_line(const QDateTime &written, const ResultRow &row, const QString &unit_string,
                                  const QString &comment);

    enum class Outcome { written, skipped, failed, failed_again };
    // Appends the line. A failure is reported as `failed` the first time for
    // a file and `failed_again` after that, so the operator is told once; the
    // next result tries again.
    Outcome append(const Settings &s, const QString &scan_code, const QString &serial, const QDateTime &now,
                   const ResultRow &row, const QString &unit_string, const QString &comment);

private:
    QSet<QString> failed_files_;
};
