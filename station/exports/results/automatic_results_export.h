#pragma once

#include <QDateTime>
#include <QString>

// Which template an export without questions fills and which file it writes.
struct AutomaticResultsExportInputs {
    bool fixed_template = false; // use `export_template`
    QString export_template;
    QString bc_template_path;    // folder of the templates named after scan codes
    QString bc_excel_path;       // folder of the exports
    QString scan_code;
    QString partno;
    QString batch;
    QString date_time_format;
    QDateTime now;
};

struct AutomaticResultsExportPlan {
    enum class Failure {
        none,
        no_template,       // neither the fixed nor a scan code's template exists
        not_a_plain_name,  // scan code, part number or batch would leave the export folder
    };
    Failure failure = Failure::none;
    QString template_path;
    QString output_path; // unique: an earlier export (or its PDF) is never replaced
    bool macro_output = false; // the .xlsm fallback: kept as .xlsm, no PDF
    bool ok() const { return failure == Failure::none; }
};

// The fixed template (or the scan code's ".xlsx") gives an ".xlsx" named
// "<scan code or part number>[_<batch>]_<date>"; else the scan code's
// ".xlsm" gives "<scan code>[_<batch>]_<date>.xlsm".
AutomaticResultsExportPlan plan_automatic_results_export(const AutomaticResultsExportInputs &in);

// The scan code's template of one extension in the template folder; empty
// when the scan code is no plain file name.
QString scan_code_template(const QString &folder, const QString &scan_code, const QString &extension);
