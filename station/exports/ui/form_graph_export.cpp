/*
 * Exports curve samples into a spreadsheet template, either from a dialog or without a window, and
 * queues a PDF of the workbook when pdf_create is 1 or more. build_rows turns the chart's curve or
 * the files of the export set into rows_ and wraps them in table_; run_report then hands that
 * table and the single texts to report1, which writes the workbook. In the dialog FormShow does
 * the first step and Button2Click the second, while export_unattended does both in one call.
 * build_rows has to come first each time, because FormClose drops the report, the table and the
 * rows whenever the dialog ends.
 */
#include "exports/ui/form_graph_export.h"

#include "core/curves/curve_export_set.h"
#include "core/platform/pumped_wait.h"
#include "core/station.h"
#include "core/texts/message_texts.h"
#include "core/ui/main_window_controls.h"
#include "core/ui/tick_scope.h"
#include "core/values/units.h"
#include "exports/export_file_names.h"
#include "exports/pdf_queue.h"
#include "exports/ui/export_dialog_parts.h"
#include "parameters/ui/form_error.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

TForm_graph_export::TForm_graph_export(const ExportSources &sources, QWidget *parent)
    : StationDialog(QStringLiteral("Form_graph_export"), NoTitleButtons | CentreOnMain, parent), sources_(sources)
{
    setWindowTitle(QStringLiteral("Export"));
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Template:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    xComboBoxTemplate = new QComboBox(this);
    xComboBoxTemplate->setObjectName(QStringLiteral("xComboBoxTemplate"));
    xComboBoxTemplate->setEditable(true);
    xButton1 = new QPushButton(QStringLiteral("..."), this);
    xButton1->setObjectName(QStringLiteral("xButton1"));
    Button2 = new QPushButton(QStringLiteral("Export"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Close"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(xComboBoxTemplate, 0, 1);
    grid->addWidget(xButton1, 0, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    resize(853, 120);

    templates_folder = QCoreApplication::applicationDirPath() + QStringLiteral("/graph_templates");
    OpenDialogTemplate = new QFileDialog(this, QString(), templates_folder);
    OpenDialogTemplate->setObjectName(QStringLiteral("OpenDialogTemplate"));
    OpenDialogTemplate->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialogTemplate->setFileMode(QFileDialog::ExistingFile);
    OpenDialogTemplate->setDefaultSuffix(QStringLiteral("xlsx"));
    OpenDialogTemplate->setNameFilters({QStringLiteral("All Excel Templates (*.xlsx *.xlsm)"),
                                        QStringLiteral("Excel Templates (*.xlsx)"),
                                        QStringLiteral("Excel Templates Macro (*.xlsm)")});
    SaveDialogExcel = new QFileDialog(this);
    SaveDialogExcel->setObjectName(QStringLiteral("SaveDialogExcel"));
    SaveDialogExcel->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialogExcel->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogExcel->setNameFilters({QStringLiteral("Excel Reports (*.xlsx)"), QStringLiteral("Excel Reports Macro (*.xlsm)")});

    connect(Button2, &QPushButton::clicked, this, &TForm_graph_export::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm_graph_export::Button3Click);
    connect(xButton1, &QPushButton::clicked, this, &TForm_graph_export::xButton1Click);
    // The slot ignores the new index: the whole list is stored again at each change of selection.
    connect(xComboBoxTemplate, &QComboBox::currentIndexChanged, this, [this] { store_template_list(); });
}

TForm_graph_export::~TForm_graph_export() = default;

void TForm_graph_export::showEvent(QShowEvent *e)
{
    StationDialog::showEvent(e);
    // Deferred to the next pass of the event loop, so the show event is finished before rows are
    // built or a refusal message opens. A window closed in between has already run FormClose; the
    // visibility test keeps FormShow from building everything again for it.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            FormShow();
    });
}

void TForm_graph_export::FormShow()
{
    if (build_rows() == Built::refused) {
        // Closing is posted instead of done here, so FormShow has returned before done() runs
        // FormClose and frees what was just built.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    if (!export_multiple && !fix_template.isEmpty()) {
        // The unattended export runs without this window (see export_unattended);
        // a caller that shows it anyway gets the same.
        export_unattended();
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    // The stored list is read only into an empty box, so a later show of the same dialog keeps the
    // entries it already has. The folder scan runs at every show that gets this far, and the
    // result is stored again afterwards.
    if (xComboBoxTemplate->count() == 0 && !sources_.settings.graph_template_list.entries.isEmpty())
        export_dialog::load_list(xComboBoxTemplate, sources_.settings.graph_template_list);
    export_dialog::scan_templates(xComboBoxTemplate, templates_folder);
    store_template_list();
}

// Starts from nothing at each call, so it may run repeatedly. Only the export set branch can
// refuse, and table_ then stays null, which Button2Click tests. The chart branch returns
// Built::rows even when the chart gives no samples.
TForm_graph_export::Built TForm_graph_export::build_rows()
{
    report1 = std::make_unique<report::Report>();
    // The table points into rows_, so it has to go before the rows are cleared.
    table_.reset();
    rows_.clear();
    unit_string_ = sources_.unit_string;
    ext_unit_string_ = sources_.station.live.ext.unit_string;
    if (export_multiple) {
        QStringList paths;
        // A count above the set's capacity is cut off, so the paths asked for stay within slots 0
        // to capacity - 1.
        for (int i = 0; i < sources_.export_set_count && i < curve_export_set::capacity; ++i)
            paths << curve_export_set::file_path(i);
        ExportSetUnits units;
        units.unit_selected = sources_.station.torque_scale.unit_selected();
        // The selections are stored one lower than the unit numbers these functions take: a
        // selection of 0 asks for unit 1.
        units.ext_torque_factor = unit_factor_of(unit_type_torque, sources_.settings.extern_unit_t_selected + 1);
        units.ext_force_factor = unit_factor_of(unit_type_force, sources_.settings.extern_unit_f_selected + 1);
        units.ext_torque_unit = unit_text(unit_type_torque, sources_.settings.extern_unit_t_selected + 1);
        units.ext_force_unit = unit_text(unit_type_force, sources_.settings.extern_unit_f_selected + 1);
        ExportSetRows set = graph_rows_from_export_set(paths, units);
        switch (set.failure) {
        case ExportSetRows::Failure::none: break;
        case ExportSetRows::Failure::incompatible:
            export_dialog::message(this, Messages[38]);
            return Built::refused;
        case ExportSetRows::Failure::unreadable:
            export_dialog::message(this, Messages[4] + QLatin1Char('\n') + set.unreadable_path);
            return Built::refused;
        }
        rows_ = std::move(set.rows);
        // The set brings its own unit texts, which replace the live ones taken at the top.
        unit_string_ = set.unit_string;
        ext_unit_string_ = set.ext_unit_string;
    } else {
        rows_ = graph_rows_from_chart(sources_.station.curve_chart, sources_.unit_factor,
                                      sources_.station.live.ext.unit_factor);
    }
    // Addresses are taken only now that rows_ has its final size. Adding a row later could move
    // the vector's storage and leave the table with dangling pointers, so a change of rows needs a
    // new table.
    std::vector<const GraphExportRow *> pointers;
    pointers.reserve(rows_.size());
    for (const GraphExportRow &row : rows_)
        pointers.push_back(&row);
    table_ = std::make_unique<report::RowObjectTable<GraphExportRow>>(std::move(pointers));
    return Built::rows;
}

// Needs report1 and table_ from build_rows. It fills error only when it returns false, and
// last_written_ changes only on success, so after a failure that still names the workbook written
// before.
bool TForm_graph_export::run_report(const QString &template_path, const QString &output_path, QString &error)
{
    using report::Value;
    report1->set_allow_overwrite(true);
    report1->add_table(QStringLiteral("ExportValues"), table_.get());
    report1->set_value(QStringLiteral("ExportDate"), Value::date_time(QDateTime::currentDateTime()));
    using C = MainWindowControls;
    // The auto parameter lets one lambda take pointers to members of different control types.
    const auto main_window_text = [this](auto control) {
        return export_dialog::main_window_text(sources_.main_window, control);
    };
    report1->set_value(QStringLiteral("SerialNumber"), Value::text(main_window_text(&C::xlb_serial)));
    report1->set_value(QStringLiteral("Unit"), Value::text(unit_string_));
    report1->set_value(QStringLiteral("ostralUnit"), Value::text(ext_unit_string_));
    report1->set_value(QStringLiteral("SensorType"), Value::text(main_window_text(&C::xlb_sensor_type)));
    report1->set_value(QStringLiteral("Comment"), Value::text(main_window_text(&C::ed_result_comment)));
    report1->set_value(QStringLiteral("Batch"), Value::text(main_window_text(&C::ed_result_batch)));
    report1->set_value(QStringLiteral("Partno"), Value::text(main_window_text(&C::ed_result_partno)));
    report1->set_value(QStringLiteral("Partname"), Value::text(main_window_text(&C::ed_result_partname)));
    // Tested before the report starts, so a missing template is reported with its path. isFile()
    // turns down a folder as well.
    if (template_path.trimmed().isEmpty() || !QFileInfo(template_path).isFile()) {
        error = QStringLiteral("The template \"%1\" does not exist.").arg(template_path);
        return false;
    }
    if (!report1->run(template_path, output_path)) {
        error = report1->error_text();
        return false;
    }
    last_written_ = output_path;
    return true;
}

// An empty result means that no usable name came out of the scan code, part number and batch;
// export_unattended then writes nothing.
QString TForm_graph_export::automatic_output_path() const
{
    const auto main_window_text = [this](auto control) {
        return export_dialog::main_window_text(sources_.main_window, control);
    };
    const auto name = automatic_export_name(sources_.scan_code, main_window_text(&MainWindowControls::ed_result_partno),
                                            main_window_text(&MainWindowControls::ed_result_batch),
                                            format_date_time(QStringLiteral("YYYY-MM-DD_HH-NN-SS"), QDateTime::currentDateTime()));
    if (!name)
        return {};
    return unique_export_path(sources_.settings.bc_excel_path, *name, QStringLiteral(".xlsx"),
                              {QStringLiteral(".pdf")});
}

void TForm_graph_export::Button2Click()
{
    // The box is editable, so it can show typed text while no entry is selected; at index -1 that
    // text is not used. With an entry selected, currentText() is what the edit line shows, which
    // may have been typed over.
    const QString template_path = xComboBoxTemplate->currentIndex() >= 0 ? xComboBoxTemplate->currentText() : QString();
    if (template_path.trimmed().isEmpty()) {
        export_dialog::message(this, Messages[9]);
        return;
    }
    SaveDialogExcel->setDirectory(sources_.settings.bc_excel_path);
    export_dialog::fit_save_dialog_to(SaveDialogExcel, template_path);
    if (exec_modal(*SaveDialogExcel) != QDialog::Accepted || SaveDialogExcel->selectedFiles().isEmpty())
        return;
    const QString out = SaveDialogExcel->selectedFiles().first();

    // From here each way out takes the banner down before a message or question opens, so the two
    // never compete for the screen.
    show_banner();
    QString error;
    // table_ is null after a refused build or after FormClose; the report is then not started and
    // error stays empty.
    if (!table_ || !run_report(template_path, out, error)) {
        close_banner();
        export_dialog::message(this, Messages[9] + QLatin1Char('\n') + error);
        return;
    }
    if (sources_.settings.pdf_create < 1) {
        close_banner();
        export_dialog::tell_template_warnings(this, report1->warnings());
        if (export_dialog::ask(this, Messages[11]))
            export_dialog::open_file(this, out);
        return;
    }
    // LibreOffice runs while the station goes on; the banner stays up until
    // the PDF is there.
    bool finished = false, ok = false;
    QString pdf;
    // The callback writes into this function's locals by reference, so the function must not
    // return before it has run. That is why the wait below ends on finished, which the callback
    // sets for success and failure alike.
    station_pdf_queue().add(out, [&](bool success, const QString &path, const QString &why) {
        finished = true;
        ok = success;
        pdf = path;
        error = why;
    });
    pumped_wait(PumpedWait{std::chrono::milliseconds(10), std::nullopt, true}, [&] { return finished; });
    close_banner();
    export_dialog::tell_template_warnings(this, report1->warnings());
    if (!ok) {
        export_dialog::message(this, Messages[9] + QLatin1Char('\n') + error);
        return;
    }
    // With a PDF configured it is the PDF that opens, without the question asked for a plain
    // workbook.
    export_dialog::open_file(this, pdf);
}

bool TForm_graph_export::export_unattended()
{
    // Forces the chart as the source. That branch of build_rows cannot refuse, which is why its
    // result is not looked at.
    export_multiple = false;
    build_rows();
    const QString out = automatic_output_path();
    QString error;
    // The order matters: with no path the report is never run. error is then empty too, so the two
    // failures are told apart by out further down.
    const bool written = !out.isEmpty() && run_report(fix_template, out, error);
    // Copied before FormClose, which destroys report1 and its warnings with it.
    const QStringList warnings = written ? report1->warnings() : QStringList();
    FormClose();
    if (out.isEmpty()) {
        export_dialog::notice(sources_.notice_owner, Messages[9] + QLatin1Char('\n') +
                              QStringLiteral("The scan code, part number or batch cannot be used in a file name."));
        return false;
    }
    if (!written) {
        export_dialog::notice(sources_.notice_owner, Messages[9] + QLatin1Char('\n') + error);
        return false;
    }
    export_dialog::notice_template_warnings(sources_.notice_owner, warnings);
    if (sources_.settings.pdf_create >= 1) {
        // The queue may call back long after this function has returned, so the lambda captures
        // neither this nor any local by reference. The QPointer turns null if the owner window is
        // destroyed in the meantime. A PDF that fails gives a notice of its own and leaves the
        // returned true as it is, since that stands for the workbook.
        const QPointer<QWidget> owner = sources_.notice_owner;
        station_pdf_queue().add(out, [owner](bool ok, const QString &, const QString &why) {
            if (!ok)
                export_dialog::notice(owner, Messages[9] + QLatin1Char('\n') + why);
        });
    }
    return true;
}

// The banner source may be unset or return null; the export then simply runs without a banner.
void TForm_graph_export::show_banner()
{
    Tform_error *banner = sources_.banner ? sources_.banner() : nullptr;
    if (!banner)
        return;
    banner->error_text = Messages[28];
    banner->error_color = Qt::yellow;
    banner->font_color = Qt::black;
    banner->show_clear = false;
    banner->form_type = 2;
    banner->show();
    banner->FormShow();
    // Painted now: the report that follows keeps the event loop busy.
    banner->repaint();
}

// Fetches the banner again instead of keeping a pointer from show_banner, and does nothing when
// none is visible, so it can be called on any path.
void TForm_graph_export::close_banner()
{
    Tform_error *banner = sources_.banner ? sources_.banner() : nullptr;
    if (banner && banner->isVisible())
        banner->hide();
}

void TForm_graph_export::Button3Click() { reject(); }

void TForm_graph_export::xButton1Click()
{
    if (exec_modal(*OpenDialogTemplate) != QDialog::Accepted || OpenDialogTemplate->selectedFiles().isEmpty())
        return;
    export_dialog::select_or_append(xComboBoxTemplate, OpenDialogTemplate->selectedFiles().first());
    store_template_list();
}

void TForm_graph_export::store_template_list()
{
    export_dialog::store_list(xComboBoxTemplate, sources_.settings.graph_template_list);
}

// closeEvent and done both call this, so one closing can run it twice; the second run finds null
// pointers and an empty vector and changes nothing. Afterwards rows() is 0, while last_written()
// keeps its path.
void TForm_graph_export::FormClose()
{
    table_.reset();
    rows_.clear();
    // clear() keeps the vector's capacity; this asks for the memory back, as a dialog that lives
    // on would otherwise hold the space of its largest export.
    rows_.shrink_to_fit();
    report1.reset();
}

void TForm_graph_export::closeEvent(QCloseEvent *e)
{
    FormClose();
    StationDialog::closeEvent(e);
}

// accept() and reject() both end here, so leaving by Button3 or Escape frees the report data too.
void TForm_graph_export::done(int r)
{
    FormClose();
    StationDialog::done(r);
}
