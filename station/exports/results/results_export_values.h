#pragma once

#include <QDateTime>
#include <QString>

namespace report {
class Report;
}

// The named values beside the table "ExportValues" of a results export.
struct ResultsExportValues {
    QString language;
    QDateTime export_date;
    QString username;
    QString serial_number;
    QString sensor_type;
    QString comment;
    QString batch;
    QString partno;
    QString partname;
    double deviation1 = 0;
    double target1 = 0;
    double deviation2 = 0;
    double target2 = 0;
};

// Sets them on the report, in the order the templates have always seen them.
void set_results_export_values(report::Report &report, const ResultsExportValues &values);

// The login name of the user running the station; empty when it cannot be had.
QString login_user_name();
