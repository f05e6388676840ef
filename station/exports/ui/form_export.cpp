/*
 * Exports the results grid into a workbook made from a template, by hand, from a scan code, or
 * unattended. All three ways run the same chain: CreateList() builds the rows and a fresh report,
 * PrepareValues() hands rows and named values to it, and fill_into() writes the file. The order is
 * fixed, because each step uses what the one before left in report1, rows_ and table_. A failing
 * step returns false and leaves its message number in list_failure_message_ and its reason in
 * error_, which the caller shows as a box or, unattended, as a notice that does not wait. PDFs go
 * through a shared queue afterwards.
 */
#include "exports/ui/form_export.h"

#include "core/platform/pumped_wait.h"
#include "core/station.h"
#include "core/texts/message_texts.h"
#include "core/ui/main_window_controls.h"
#include "core/ui/tick_scope.h"
#include "exports/export_file_names.h"
#include "exports/pdf_queue.h"
#include "exports/results/automatic_results_export.h"
#include "exports/results/results_export_values.h"
#include "exports/ui/export_dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

namespace {

// Puts the reason on a line of its own below the message; an empty reason adds no blank line.
QString with_reason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

} // namespace

Tform_export::Tform_export(const ExportSources &sources, QWidget *parent)
    : StationDialog(QStringLiteral("form_export"), NoTitleButtons | CentreOnMain, parent), sources_(sources)
{
    setWindowTitle(QStringLiteral("Export"));
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    // A fixed dialog: the controls keep their places whatever the font.
    setFixedSize(853, 163);

    Label1 = new QLabel(QStringLiteral("Template:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // A label takes the width of its text in the font at hand.
    Label1->move(24, 27);
    Label1->adjustSize();
    xComboBoxTemplate = new QComboBox(this);
    xComboBoxTemplate->setObjectName(QStringLiteral("xComboBoxTemplate"));
    xComboBoxTemplate->setEditable(true);
    // Until a template is chosen the field says what belongs there.
    xComboBoxTemplate->lineEdit()->setPlaceholderText(QStringLiteral("Choose a template with \"...\""));
    // The designed heights, or what this platform's style needs to show the
    // text uncut.
    xComboBoxTemplate->setGeometry(110, 24, 643, std::max(21, xComboBoxTemplate->sizeHint().height()));
    xButton1 = new QPushButton(QStringLiteral("..."), this);
    xButton1->setObjectName(QStringLiteral("xButton1"));
    xButton1->setGeometry(752, 22, 33, 25);
    cb_invalidated = new QCheckBox(QStringLiteral("Export Invalidated Data"), this);
    cb_invalidated->setObjectName(QStringLiteral("cb_invalidated"));
    cb_invalidated->setGeometry(110, 64, 179, std::max(17, cb_invalidated->sizeHint().height()));
    Button3 = new QPushButton(QStringLiteral("Close"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(616, 112, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Export"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(710, 112, 75, 25);
    // The chain leads from the template field over "..." to Export, Close and last the check box,
    // which differs from the order in which the controls were created.
    setTabOrder(xComboBoxTemplate, xButton1);
    setTabOrder(xButton1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, cb_invalidated);

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Set before the open dialog is made, which starts in this folder; FormShow() scans the same
    // folder for the list.
    templates_folder = QCoreApplication::applicationDirPath() + QStringLiteral("/templates");
    OpenDialogTemplate = new QFileDialog(this, QString(), templates_folder);
    OpenDialogTemplate->setObjectName(QStringLiteral("OpenDialogTemplate"));
    // Uses Qt's own dialog rather than the platform's, so it stays a normal widget with the object
    // name given above.
    OpenDialogTemplate->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialogTemplate->setFileMode(QFileDialog::ExistingFile);
    OpenDialogTemplate->setDefaultSuffix(QStringLiteral("xlsx"));
    OpenDialogTemplate->setNameFilters({QStringLiteral("All Template Files (*.xlsx *.xlsm)"),
                                        QStringLiteral("Excel Template File (*.xlsx)"),
                                        QStringLiteral("Excel Template File Macro (*.xlsm)")});
    SaveDialogExcel = new QFileDialog(this, QString(), documents);
    SaveDialogExcel->setObjectName(QStringLiteral("SaveDialogExcel"));
    SaveDialogExcel->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialogExcel->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogExcel->setDefaultSuffix(QStringLiteral("xlsx"));
    SaveDialogExcel->setNameFilters({QStringLiteral("Excel Reports (*.xlsx)"), QStringLiteral("Excel Reports Macro (*.xlsm)")});

    connect(Button2, &QPushButton::clicked, this, &Tform_export::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tform_export::Button3Click);
    connect(xButton1, &QPushButton::clicked, this, &Tform_export::xButton1Click);
    // Any change of the selected index also saves the list, including changes made by code while
    // templates are being loaded or scanned.
    connect(xComboBoxTemplate, &QComboBox::currentIndexChanged, this, [this] { store_template_list(); });
}

Tform_export::~Tform_export() = default;

void Tform_export::showEvent(QShowEvent *e)
{
    StationDialog::showEvent(e);
    // The export steps of the show run once the window is up, as the
    // operator sees it.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been hidden again before the timer fires; then nothing is exported.
        // With `this` as context, the call is also dropped when the dialog is destroyed first.
        if (isVisible())
            FormShow();
    });
}

// Prepares the dialog for one show and then picks the way: autosave comes first, then the scan
// code export if it is switched on and a code is present; otherwise the dialog waits for the
// operator.
void Tform_export::FormShow()
{
    // Counts per show, so written_since_show() does not report workbooks of an earlier one.
    written_ = 0;
    cb_invalidated->setChecked(sources_.settings.export_invalidate > 0);
    // The saved list is loaded only into an empty box; on a later show the entries are already
    // there and only the scan below may add to them.
    if (xComboBoxTemplate->count() == 0 && !sources_.settings.results_template_list.entries.isEmpty())
        export_dialog::load_list(xComboBoxTemplate, sources_.settings.results_template_list);
    export_dialog::scan_templates(xComboBoxTemplate, templates_folder);
    // Saved here explicitly too, since a scan that changes no index emits no signal.
    store_template_list();

    if (autosave) {
        export_automatically();
        // Queued, so the dialog closes only after this function has returned to the event loop. It
        // closes whether or not the export succeeded; a failure has already been given as a
        // notice.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    } else if (sources_.settings.barcode_enable && sources_.settings.bc_template && !sources_.scan_code.isEmpty()) {
        barcode_mode_export();
    }
}

// Finds the template that belongs to the scan code and asks only for the place to save. The
// template list of the dialog plays no part here.
void Tform_export::barcode_mode_export()
{
    // A copy, because sources_.scan_code is a reference and may change while the save dialog is
    // open; template and file name must come from the same scan.
    const QString scan = sources_.scan_code;
    const QString date = format_date_time(sources_.settings.date_time_format, QDateTime::currentDateTime());
    QString chosen_template;
    QString suffix;
    // The first existing file wins, so ".xlsx" is preferred when both kinds exist for one code.
    for (const char *extension : {".xlsx", ".xlsm"}) {
        const QString t = scan_code_template(sources_.settings.bc_template_path, scan, QString::fromLatin1(extension));
        if (!t.isEmpty() && QFileInfo(t).isFile()) {
            chosen_template = t;
            // The suggested name gets the extension in capitals: scan code A12 with an ".xlsm"
            // template gives "A12_", the date and ".XLSM".
            suffix = QString::fromLatin1(extension).toUpper();
            break;
        }
    }
    if (chosen_template.isEmpty()) {
        export_dialog::message(this, Messages[17]);
        return; // the dialog stays open for an export by hand
    }
    SaveDialogExcel->setDirectory(sources_.settings.bc_excel_path);
    export_dialog::fit_save_dialog_to(SaveDialogExcel, chosen_template);
    SaveDialogExcel->selectFile(scan + QLatin1Char('_') + date + suffix);
    if (exec_modal(*SaveDialogExcel) == QDialog::Accepted && !SaveDialogExcel->selectedFiles().isEmpty()) {
        const QString out = SaveDialogExcel->selectedFiles().first();
        if (CreateList() && PrepareValues() && fill_into(chosen_template, out)) {
            export_dialog::tell_template_warnings(this, report1->warnings());
            AskForFiles(out);
        } else
            export_dialog::message(this, with_reason(Messages[list_failure_message_], error_));
    }
    // Reached after success, failure and a cancelled save dialog alike; only the missing template
    // above leaves the dialog open.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void Tform_export::Button2Click()
{
    // Clears what an earlier attempt left, so an old reason cannot appear under a new message.
    error_.clear();
    list_failure_message_ = 9;
    // With no entry selected, the text in the editable field is not taken as a template; with one
    // selected, the field's current text counts, even if it was edited.
    const QString template_path = xComboBoxTemplate->currentIndex() >= 0 ? xComboBoxTemplate->currentText() : QString();
    if (template_path.trimmed().isEmpty()) {
        export_dialog::message(this, Messages[9]);
        return;
    }
    export_dialog::fit_save_dialog_to(SaveDialogExcel, template_path);
    if (exec_modal(*SaveDialogExcel) != QDialog::Accepted || SaveDialogExcel->selectedFiles().isEmpty())
        return;
    const QString out = SaveDialogExcel->selectedFiles().first();
    // Evaluation stops at the first step that fails, so the message number and reason shown are
    // those of that step.
    if (!CreateList() || !PrepareValues() || !fill_into(template_path, out)) {
        export_dialog::message(this, with_reason(Messages[list_failure_message_], error_));
        return;
    }
    export_dialog::tell_template_warnings(this, report1->warnings());
    AskForFiles(out);
}

void Tform_export::Button3Click() { reject(); }

void Tform_export::xButton1Click()
{
    if (exec_modal(*OpenDialogTemplate) != QDialog::Accepted || OpenDialogTemplate->selectedFiles().isEmpty())
        return;
    // Selecting may leave the index unchanged and so emit no signal; the explicit store after it
    // covers that case.
    export_dialog::select_or_append(xComboBoxTemplate, OpenDialogTemplate->selectedFiles().first());
    store_template_list();
}

void Tform_export::store_template_list()
{
    export_dialog::store_list(xComboBoxTemplate, sources_.settings.results_template_list);
}

// Collects the rows to export and wraps them in a table for the report. On false, table_ is empty
// and the report must not be filled.
bool Tform_export::CreateList()
{
    // The old report goes first, then the old table, then the rows: the report was given a pointer
    // to the table, and the table holds pointers into rows_. In this order nothing is left
    // pointing at something already freed.
    report1 = std::make_unique<report::Report>();
    table_.reset();
    // Whether invalidated rows are included is read from the check box, not from the settings, so
    // the box has to be right before this call, also in an unattended export.
    rows_ = build_results_export_rows(sources_.station.result_handler.recorder.table, cb_invalidated->isChecked());
    switch (rows_.failure) {
    case ResultsExportRows::Failure::none: break;
    case ResultsExportRows::Failure::nothing_to_export:
        // Every row is invalidated: a workbook without rows would only hold
        // formulas pointing at nothing.
        list_failure_message_ = 6;
        error_.clear();
        return false;
    case ResultsExportRows::Failure::cell_not_converted:
        list_failure_message_ = 9;
        // With bad_row 3 and bad_column 5 the text reads "Row 3, column 5 holds no value."
        error_ = QStringLiteral("Row %1, column %2 holds no value.").arg(rows_.bad_row).arg(rows_.bad_column);
        return false;
    }
    std::vector<const ResultsExportRow *> pointers;
    pointers.reserve(rows_.rows.size());
    // Must stay a reference: a loop variable by value would store the address of a temporary copy.
    // rows_.rows must not be changed as long as table_ is in use, since growing the vector would
    // move the rows.
    for (const ResultsExportRow &row : rows_.rows)
        pointers.push_back(&row);
    table_ = std::make_unique<report::RowObjectTable<ResultsExportRow>>(std::move(pointers));
    return true;
}

// Needs a successful CreateList() just before it, for both report1 and table_. Values are read
// now, so the workbook shows the labels, edits and tolerances of the moment of export.
bool Tform_export::PrepareValues()
{
    // Takes `auto` because the controls come in two forms, label members and functions returning
    // an edit; the matching overload of main_window_text is chosen for each.
    const auto main_window_text = [this](auto control) {
        return export_dialog::main_window_text(sources_.main_window, control);
    };
    ResultsExportValues v;
    v.username = login_user_name();
    // Checked before anything is handed to the report: without a user name there is no export at
    // all.
    if (v.username.isEmpty()) {
        list_failure_message_ = 9;
        error_ = QStringLiteral("The user name cannot be read.");
        return false;
    }
    report1->set_allow_overwrite(true);
    // The report gets a plain pointer while table_ keeps ownership, so the table has to live until
    // run() is over. "ExportValues" is the name under which the rows are registered.
    report1->add_table(QStringLiteral("ExportValues"), table_.get());
    v.language = sources_.settings.program_language;
    v.export_date = QDateTime::currentDateTime();
    v.serial_number = main_window_text(&MainWindowControls::xlb_serial);
    v.sensor_type = main_window_text(&MainWindowControls::xlb_sensor_type);
    v.comment = main_window_text(&MainWindowControls::ed_result_comment);
    v.batch = main_window_text(&MainWindowControls::ed_result_batch);
    v.partno = main_window_text(&MainWindowControls::ed_result_partno);
    v.partname = main_window_text(&MainWindowControls::ed_result_partname);
    v.deviation1 = sources_.deviation1;
    v.target1 = sources_.target1;
    v.deviation2 = sources_.deviation2;
    v.target2 = sources_.target2;
    set_results_export_values(*report1, v);
    return true;
}

// Writes the workbook from the prepared report. The count and the last path change only on
// success, so after a failure last_written() still names the previous file.
bool Tform_export::fill_into(const QString &template_path, const QString &output_path)
{
    if (!report1->run(template_path, output_path)) {
        list_failure_message_ = 9;
        error_ = report1->error_text();
        return false;
    }
    ++written_;
    last_written_ = output_path;
    return true;
}

// Follows an interactive export: first the offer to open the workbook, then the PDF, if the
// settings want one, and the offer to open that.
void Tform_export::AskForFiles(const QString &file_name)
{
    if (sources_.settings.excel_ask > 0 && export_dialog::ask(this, Messages[11]))
        export_dialog::open_file(this, file_name);
    if (sources_.settings.pdf_create <= 0)
        return;
    // LibreOffice runs while the station goes on; the question follows once
    // the PDF is there.
    bool done = false, ok = false;
    QString pdf, error;
    // The callback writes into local variables by reference, so this function may not return
    // before it has run; the wait below holds it here until `done` is set.
    station_pdf_queue().add(file_name, [&](bool success, const QString &path, const QString &why) {
        done = true;
        ok = success;
        pdf = path;
        error = why;
    });
    pumped_wait(PumpedWait{std::chrono::milliseconds(10), std::nullopt, true}, [&] { return done; });
    // The workbook is already written at this point; a failed PDF is reported but does not undo
    // the export.
    if (!ok) {
        export_dialog::message(this, with_reason(Messages[9], error));
        return;
    }
    if (sources_.settings.pdf_ask > 0 && export_dialog::ask(this, Messages[97]))
        export_dialog::open_file(this, pdf);
}

// Plans template and output path from the current settings and texts, then runs the same three
// steps as the interactive export. Messages go to the main window as notices, because this dialog
// may not be visible.
bool Tform_export::export_automatically()
{
    error_.clear();
    // CreateList() reads this box, and a direct call does not pass through FormShow(), so the
    // setting is applied here again.
    cb_invalidated->setChecked(sources_.settings.export_invalidate > 0);
    const auto main_window_text = [this](auto control) {
        return export_dialog::main_window_text(sources_.main_window, control);
    };
    AutomaticResultsExportInputs in;
    in.fixed_template = fix_template;
    in.export_template = sources_.settings.export_template;
    in.bc_template_path = sources_.settings.bc_template_path;
    in.bc_excel_path = sources_.settings.bc_excel_path;
    in.scan_code = sources_.scan_code;
    in.partno = main_window_text(&MainWindowControls::ed_result_partno);
    in.batch = main_window_text(&MainWindowControls::ed_result_batch);
    in.date_time_format = sources_.settings.date_time_format;
    in.now = QDateTime::currentDateTime();
    // The plan settles both paths or names a failure before any row is read, so a missing template
    // or an unusable name costs no work on the report.
    const AutomaticResultsExportPlan plan = plan_automatic_results_export(in);
    switch (plan.failure) {
    case AutomaticResultsExportPlan::Failure::none: break;
    case AutomaticResultsExportPlan::Failure::no_template:
        export_dialog::notice(sources_.notice_owner, Messages[17]);
        return false;
    case AutomaticResultsExportPlan::Failure::not_a_plain_name:
        export_dialog::notice(sources_.notice_owner, with_reason(
            Messages[9], QStringLiteral("The scan code, part number or batch cannot be used in a file name.")));
        return false;
    }
    if (!CreateList() || !PrepareValues() || !fill_into(plan.template_path, plan.output_path)) {
        export_dialog::notice(sources_.notice_owner, with_reason(Messages[list_failure_message_], error_));
        return false;
    }
    export_dialog::notice_template_warnings(sources_.notice_owner, report1->warnings());
    // No PDF is queued when the plan marks the output as a macro workbook.
    if (sources_.settings.pdf_create > 0 && !plan.macro_output) {
        // The callback may run long after this function has returned. It therefore captures no
        // `this` and no local by reference, only a guarded pointer that turns null if the main
        // window is destroyed meanwhile.
        const QPointer<QWidget> owner = sources_.notice_owner;
        station_pdf_queue().add(plan.output_path, [owner](bool ok, const QString &, const QString &error) {
            if (!ok)
                export_dialog::notice(owner, with_reason(Messages[9], error));
        });
    }
    // The PDF may still be waiting in the queue; its outcome does not change this result and shows
    // up only as a later notice if it fails.
    return true;
}
