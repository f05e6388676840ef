/*
 * Decides which template an unattended export fills and where the result goes, without writing
 * anything itself. The ".xlsx" candidate is tried first and the scan code's ".xlsm" second; the
 * first that exists settles the plan, even if its export name is then refused.
 */
#include "exports/results/automatic_results_export.h"

#include "core/platform/plain_file_name.h"
#include "exports/export_file_names.h"

#include <QDir>
#include <QFileInfo>

QString scan_code_template(const QString &folder, const QString &scan_code, const QString &extension)
{
    // The scan code must also pass alone, because the extension can disguise it: ".." would become
    // "...xlsx".
    if (!is_plain_file_name(scan_code + extension) || !is_plain_file_name(scan_code))
        return {};
    return QDir(folder).filePath(scan_code + extension);
}

AutomaticResultsExportPlan plan_automatic_results_export(const AutomaticResultsExportInputs &in)
{
    AutomaticResultsExportPlan plan;
    const QString date = format_date_time(in.date_time_format, in.now);
    // An empty path, which scan_code_template returns for a refused scan code, counts as a missing
    // template.
    const auto exists = [](const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); };

    // If the fixed template is missing, the scan code's ".xlsm" below is still tried.
    const QString xlsx = in.fixed_template ? in.export_template : scan_code_template(in.bc_template_path, in.scan_code, ".xlsx");
    if (exists(xlsx)) {
        const auto name = automatic_export_name(in.scan_code, in.partno, in.batch, date);
        if (!name) {
            plan.failure = AutomaticResultsExportPlan::Failure::not_a_plain_name;
            return plan;
        }
        plan.template_path = xlsx;
        plan.output_path = unique_export_path(in.bc_excel_path, *name, ".xlsx", {".pdf"});
        return plan;
    }
    const QString xlsm = scan_code_template(in.bc_template_path, in.scan_code, ".xlsm");
    if (exists(xlsm)) {
        const auto name = automatic_export_name(in.scan_code, QString(), in.batch, date);
        if (!name) {
            plan.failure = AutomaticResultsExportPlan::Failure::not_a_plain_name;
            return plan;
        }
        plan.template_path = xlsm;
        plan.output_path = unique_export_path(in.bc_excel_path, *name, ".xlsm", {".pdf"});
        plan.macro_output = true;
        return plan;
    }
    plan.failure = AutomaticResultsExportPlan::Failure::no_template;
    return plan;
}
