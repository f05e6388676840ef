#include "app/main_window.h"

#include "core/texts/message_texts.h"
#include "core/ui/tick_scope.h"
#include "exports/ui/export_dialog_parts.h"
#include "exports/ui/form_export.h"
#include "exports/ui/form_graph_export.h"
#include "app/station_windows.h"

#include <QBoxLayout>
#include <QPushButton>

void TForm1::build_export_controls()
{
    QPushButton *clear = ui.btnclear;
    if (!clear || !ui.results_button_row)
        return;
    auto *button = new QPushButton(QStringLiteral("Export Results"), clear->parentWidget());
    button->setObjectName(QStringLiteral("btnexport"));
    ui.btnexport = button;
    button->setEnabled(false); // the connect command enables it
    // Beside "Clear All Results" in the results page's button row.
    ui.results_button_row->insertWidget(ui.results_button_row->indexOf(clear) + 1, button);
    connect(button, &QPushButton::clicked, this, [this] { btnexportClick(ExportSender::btnexport); });
}

bool TForm1::btnexportClick(ExportSender sender)
{
    Tform_export *const dialog = form_export();
    if (!dialog)
        return false;
    const bool unattended = sender != ExportSender::btnexport;
    // The operator has the export window open: another export must neither
    // change its choices nor count the operator's workbooks as its own (the
    // export cycle would clear results nobody exported).
    if (dialog->isVisible()) {
        if (unattended) {
            export_dialog::notice(this, QStringLiteral("The export window is open: the results were not exported "
                                                       "and stay in the table."));
        } else {
            dialog->raise();
            dialog->activateWindow();
        }
        return false;
    }
    const bool fixed = settings.fix_template && !settings.export_template.isEmpty();
    bool autosave = false;
    if (sender == ExportSender::Timer1) {
        autosave = true;
    } else if (sender == ExportSender::comport_barcode && fixed) {
        autosave = true;
    }
    dialog->autosave = autosave;
    dialog->fix_template = autosave && fixed;

    if (!results.table.holds_results() || results.table.row(0)[0].isEmpty()) {
        if (unattended)
            export_dialog::notice(this, Messages[6]);
        else
            export_dialog::message(this, Messages[6]);
        return false;
    }
    // Without questions the export needs no window: nothing waits for the
    // operator while results keep coming.
    if (autosave)
        return dialog->export_automatically();
    exec_modal(*dialog);
    return dialog->written_since_show() > 0;
}

void TForm1::export_results_as_button() { btnexportClick(ExportSender::btnexport); }

bool TForm1::export_results_cycle() { return btnexportClick(ExportSender::comport_barcode); }

void TForm1::export_results_requested()
{
    const QPushButton *button = ui.btnexport;
    if (!button || !button->isEnabled())
        return;
    // Asked for from the data-exchange pass inside the tick: the export runs
    // right after it.
    QMetaObject::invokeMethod(this, [this] { btnexportClick(ExportSender::Timer1); }, Qt::QueuedConnection);
}

void TForm1::export_graph_after_result()
{
    TForm_graph_export *const dialog = Form_graph_export();
    if (!dialog || curve_chart.series(actual_numbers.torque_angle).empty())
        return;
    // The operator's own graph export uses the same window; switching it to
    // this curve would spoil the curves the operator chose.
    if (dialog->isVisible()) {
        export_dialog::notice(this, QStringLiteral("The graph export window is open: the curve of this result was not "
                                                   "exported."));
        return;
    }
    dialog->export_multiple = false;
    dialog->fix_template = settings.fix_template_graph ? settings.export_template_graph : QString();
    if (!dialog->fix_template.isEmpty()) {
        dialog->export_unattended();
        return;
    }
    exec_modal(*dialog);
}

void TForm1::curves_open_graph_export(bool multiple)
{
    TForm_graph_export *const dialog = Form_graph_export();
    if (!dialog)
        return;
    dialog->fix_template.clear();
    dialog->export_multiple = multiple;
    exec_modal(*dialog);
}
