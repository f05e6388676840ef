/*
 * Saves the station's parameters to a file and loads them back into the sensor. Saving gathers the
 * part data from the edits and the values from params and calib_params. Loading goes through
 * read_params: it reads the file, lets the plan ask the operator, fills the part data, hands over
 * the values and waits until the sensor has them. The open button and Timer3 both use this path.
 * Dialogs and waits keep the event loop running, so params_loading_ admits one load at a time.
 */
#include "core/ui/main_window.h"
#include "parameters/param_pages.h"
#include "core/ui/part_data_controls.h"

#include "core/platform/plain_file_name.h"
#include "core/texts/message_texts.h"
#include "core/ui/file_pickers.h"
#include "core/ui/message_box.h"
#include "core/ui/tick_scope.h"
#include "parameters/param_load.h"
#include "parameters/ui/form_confirm.h"
#include "parameters/ui/station_windows.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

namespace {

// The operator's answers and the waits of a load, through the station's
// dialogs and its poll.
class LoadThroughStation final : public ParamLoadTarget {
public:
    // Created for one read_params call. The wait is passed in as a function because this class has
    // no access of its own to the window's poll.
    LoadThroughStation(TForm1 &w, std::function<bool(const std::function<bool()> &)> wait)
        : w_(w), wait_(std::move(wait))
    {
    }

    bool ask_other_sensor_type() override
    {
        return ask_yes_no(&w_, Messages[18], "other_sensor_type_question", QMessageBox::Question);
    }
    bool confirm_calibration_overwrite() override { return confirm(Messages[77], Messages[78]); }
    bool confirm_other_sensor(const QString &file_serial) override
    {
        return confirm(Messages[75] + " (" + file_serial + ")!", Messages[76]);
    }
    bool wait_sent(ParamTableKind table, int number) override
    {
        // Chooses the window's own table by reference, so each check of the condition sees the
        // current upload state of this one number.
        const ParamTable &t = table == ParamTableKind::params ? w_.params : w_.calib_params;
        return wait_([&] { return !upload_pending(t, number); });
    }

private:
    static bool confirm(const QString &line1, const QString &line2)
    {
        // Without the form nobody can agree, so the answer is no.
        if (!form_confirm())
            return false;
        form_confirm()->Label1->setText(line1);
        form_confirm()->Label2->setText(line2);
        // The form is reused, so an earlier yes must be wiped before it opens; closing it without
        // an answer then counts as no.
        form_confirm()->confirmation = false;
        exec_modal(*form_confirm());
        return form_confirm()->confirmation;
    }

    TForm1 &w_;
    std::function<bool(const std::function<bool()> &)> wait_;
};

// Looks only at the numbers below first_text_param, and passes over entries that aren't
// implemented, so neither can hold up the end of a load.
bool any_numeric_pending(const ParamTable &table)
{
    for (int i = 0; i < first_text_param; ++i)
        if (table[size_t(i)].implemented && upload_pending(table, i))
            return true;
    return false;
}

QString edit_text(const QLineEdit *edit) { return edit ? edit->text() : QString(); }

} // namespace

QString TForm1::connected_sensor_file()
{
    // Empty when the system names no documents folder; callers must test for that before using the
    // path.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("connected_sensor.kqp"));
}

void TForm1::save_connected_sensor_snapshot()
{
    const QString file = connected_sensor_file();
    // mkpath also succeeds when the folder already exists, so this fails only if it can't be made.
    if (!file.isEmpty() && QDir().mkpath(QFileInfo(file).absolutePath()))
        save_params(file);
}

// Returns false after showing the operator the error, so callers need no message of their own.
bool TForm1::save_params(const QString &f)
{
    ParamFileContent content;
    content.part_no = edit_text(ui.ed_result_partno());
    content.part_name = edit_text(ui.ed_result_partname());
    content.part_batch = edit_text(ui.ed_result_batch());
    content.part_comment = edit_text(ui.ed_result_comment());
    if (const QLabel *serial = ui.xlb_serial)
        content.snr = serial->text();
    fill_param_sections(content, params, calib_params);
    QString error;
    if (!write_param_file(f, content, &error)) {
        param_message(Messages[5] + "\n" + error, "param_file_message");
        return false;
    }
    return true;
}

// True means that the plan included the parameters and that the sensor took the numeric values.
// The open button relies on this before it requests a save.
bool TForm1::read_params(const QString &f, bool read_calib, bool ask_update)
{
    // A load waits for the sensor with the event loop running; a second
    // load started meanwhile (a button, a dropped file, a scanned code's
    // file) would interleave its values with this one's in the sensor.
    if (params_loading_) {
        param_message(QStringLiteral("A parameter file is being loaded; load this one when it has finished."),
                      "param_file_busy_message");
        return false;
    }
    params_loading_ = true;
    // Clears the flag on every return below; left set, it would refuse all later loads. The guard
    // comes after the busy check, so a refused second call can't clear the flag of the load still
    // running.
    const auto loaded = qScopeGuard([this] { params_loading_ = false; });
    if (!timer2_enabled || link.sequence_running()) {
        param_message(Messages[86], "param_file_message");
        return false;
    }
    QString error;
    const std::optional<ParamFileContent> file = read_param_file(f, &error);
    if (!file) {
        param_message(Messages[16] + "\n" + error, "param_file_message");
        return false;
    }
    LoadThroughStation target(*this, [this](const std::function<bool()> &done) { return wait_for_sensor(done); });
    const QString serial_label = [this] {
        const QLabel *serial = ui.xlb_serial;
        return serial ? serial->text() : QString();
    }();
    // Every question comes before anything is cleared or changed.
    const ParamLoadPlan plan = plan_param_load(*file, calib_params, serial_label, read_calib, ask_update, target);
    // Tested again because the questions may have stood open for a long time, with the event loop
    // running.
    if (!timer2_enabled) {
        param_message(Messages[85], "param_file_message");
        return false;
    }

    if (config_clear_values > 0) {
        clear_results();
        ClearDiagram();
        ui.PageControl1->setCurrentIndex(0);
    }
    // The order must match ui.part_data_edits, as one index serves both. A field changes only if
    // its option is above 0 and the file has the entry; an entry that is present but empty clears
    // the field.
    const std::pair<int, const std::optional<QString> *> part_data[] = {{config_read_partno, &file->part_no},
                                                                        {config_read_partname, &file->part_name},
                                                                        {config_read_batch, &file->part_batch},
                                                                        {config_read_comment, &file->part_comment}};
    for (size_t i = 0; i < std::size(part_data); ++i) {
        const auto &[option, value] = part_data[i];
        if (option > 0 && value->has_value())
            if (QLineEdit *edit = ui.part_data_edits[i])
                edit->setText(**value);
    }

    const ParamLoadReport report = load_param_values(*file, plan, params, calib_params, target);
    refresh_values();
    // An incomplete load skips the wait. Otherwise it lasts until neither table has a numeric
    // upload pending.
    const bool all_sent =
        report.completed && wait_for_sensor([this] { return !any_numeric_pending(params) && !any_numeric_pending(calib_params); });
    if (!all_sent) {
        param_message(Messages[85], "param_file_message");
        return false;
    }
    // Skipped entries are reported but don't make the load fail.
    if (!report.skipped.isEmpty())
        param_message(Messages[87] + "\n" + report.skipped.join('\n'), "param_file_skipped_message");
    return plan.load_params;
}

void TForm1::btn_param_openClick(QObject *sender)
{
    // Both open buttons arrive here and are told apart by object name; no sender counts as the
    // parameter button.
    const bool calibration = sender && sender->objectName() == QLatin1String("btn_calib_open");
    const QString f =
        pick_existing_file(this, bc_parameter_path, QString::fromLatin1(param_file_filter), "param_file_open");
    if (f.isEmpty())
        return;
    if (!read_params(f, calibration, true))
        return;
    // Reached only after a successful load, so a cancelled or failed one requests no save.
    if (calibration)
        link.calib_param_save_request = true;
    else
        link.param_save_request = true;
}

void TForm1::btn_param_saveClick()
{
    QFileDialog dialog(this, QString(), bc_parameter_path, QString::fromLatin1(param_file_filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the operator types a name without an extension.
    dialog.setDefaultSuffix(QString::fromLatin1(param_file_extension));
    if (exec_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    save_params(dialog.selectedFiles().constFirst());
}

void TForm1::Timer3Timer()
{
    // A scanned code's file waits while another load runs.
    if (!read_params_request || params_loading_)
        return;
    // Stopped while the load shows its dialogs and waits, so no further ticks arrive in the
    // meantime.
    Timer3->stop();
    const QString f = read_params_request_filename;
    // The name comes from a scanned code: only a plain file name in the
    // folder the requester chose is read.
    if (is_plain_file_name(QFileInfo(f).fileName()))
        read_params(f, false, true);
    // Cleared whatever the outcome, so a rejected or failed file isn't tried again at each tick.
    read_params_request = false;
    Timer3->start();
}
