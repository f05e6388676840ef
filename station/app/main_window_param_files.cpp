#include "app/main_window.h"
#include "parameters/param_pages.h"
#include "core/ui/part_data_controls.h"

#include "core/platform/plain_file_name.h"
#include "core/texts/message_texts.h"
#include "core/ui/file_pickers.h"
#include "core/ui/message_box.h"
#include "core/ui/tick_scope.h"
#include "parameters/param_load.h"
#include "parameters/ui/form_confirm.h"
#include "app/station_windows.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

namespace {

// The operator's answers of a load, through the station's dialogs.
class LoadThroughStation final : public ParamLoadTarget {
public:
    explicit LoadThroughStation(TForm1 &w) : w_(w) {}

    bool ask_other_sensor_type() override
    {
        return ask_yes_no(&w_, Messages[18], "other_sensor_type_question", QMessageBox::Question);
    }
    bool confirm_calibration_overwrite() override { return confirm(Messages[77], Messages[78]); }
    bool confirm_other_sensor(const QString &file_serial) override
    {
        return confirm(Messages[75] + " (" + file_serial + ")!", Messages[76]);
    }

private:
    static bool confirm(const QString &line1, const QString &line2)
    {
        if (!form_confirm())
            return false;
        form_confirm()->Label1->setText(line1);
        form_confirm()->Label2->setText(line2);
        form_confirm()->confirmation = false;
        exec_modal(*form_confirm());
        return form_confirm()->confirmation;
    }

    TForm1 &w_;
};

QString edit_text(const QLineEdit *edit) { return edit ? edit->text() : QString(); }

QString load_running_text()
{
    return QStringLiteral("A parameter file is being loaded; load this one when it has finished.");
}

} // namespace

QString TForm1::connected_sensor_file()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("connected_sensor.kqp"));
}

void TForm1::save_connected_sensor_snapshot()
{
    const QString file = connected_sensor_file();
    if (!file.isEmpty() && QDir().mkpath(QFileInfo(file).absolutePath()))
        save_params(file);
}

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

bool TForm1::read_params(const QString &f, bool read_calib, bool ask_update, Station::StoreAfterLoad store)
{
    // A second load started while one runs (a button, a dropped file, a
    // scanned code's file) would interleave its values with the first
    // one's in the sensor.
    if (station_.param_load_running()) {
        param_message(load_running_text(), "param_file_busy_message");
        return false;
    }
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
    LoadThroughStation target(*this);
    const QString serial_label = [this] {
        const QLabel *serial = ui.xlb_serial;
        return serial ? serial->text() : QString();
    }();
    // Every question comes before anything is cleared or changed. The
    // questions' dialogs let the tick run: another load may have started
    // or the link gone meanwhile.
    const ParamLoadPlan plan = plan_param_load(*file, calib_params, serial_label, read_calib, ask_update, target);
    if (!timer2_enabled) {
        param_message(Messages[85], "param_file_message");
        return false;
    }
    if (station_.param_load_running()) {
        param_message(load_running_text(), "param_file_busy_message");
        return false;
    }

    if (settings.config_clear_values > 0) {
        clear_results();
        ClearDiagram();
        ui.PageControl1->setCurrentIndex(0);
    }
    const std::pair<int, const std::optional<QString> *> part_data[] = {
        {settings.config_read_partno, &file->part_no},
        {settings.config_read_partname, &file->part_name},
        {settings.config_read_batch, &file->part_batch},
        {settings.config_read_comment, &file->part_comment}};
    for (size_t i = 0; i < std::size(part_data); ++i) {
        const auto &[option, value] = part_data[i];
        if (option > 0 && value->has_value())
            if (QLineEdit *edit = ui.part_data_edits[i])
                edit->setText(**value);
    }

    ParamLoadReport report = load_param_values(*file, plan, params, calib_params);
    param_load_skipped_ = report.skipped;
    // Declined questions load nothing: nothing is stored then either.
    return station_.load_param_values(std::move(report.values),
                                      plan.load_params ? store : Station::StoreAfterLoad::None);
}

void TForm1::param_load_ended(Station::ActionEnd end, Station::ActionFailure)
{
    // A scanned code's file is served; the scan goes on with its next step.
    if (std::exchange(scanned_file_loading_, false))
        read_params_request = false;
    const QStringList skipped = std::exchange(param_load_skipped_, {});
    // The end comes inside the tick: the pages and messages follow after it.
    QTimer::singleShot(0, this, [this, end, skipped] {
        refresh_values();
        if (end == Station::ActionEnd::Failed)
            param_message(Messages[85], "param_file_message");
        else if (end == Station::ActionEnd::Done && !skipped.isEmpty())
            param_message(Messages[87] + "\n" + skipped.join('\n'), "param_file_skipped_message");
    });
}

void TForm1::btn_param_openClick(QObject *sender)
{
    const bool calibration = sender && sender->objectName() == QLatin1String("btn_calib_open");
    const QString f =
        pick_existing_file(this, settings.bc_parameter_path, QString::fromLatin1(param_file_filter), "param_file_open");
    if (f.isEmpty())
        return;
    read_params(f, calibration, true,
                calibration ? Station::StoreAfterLoad::Calibration : Station::StoreAfterLoad::Parameters);
}

void TForm1::btn_param_saveClick()
{
    QFileDialog dialog(this, QString(), settings.bc_parameter_path, QString::fromLatin1(param_file_filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromLatin1(param_file_extension));
    if (exec_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    save_params(dialog.selectedFiles().constFirst());
}

void TForm1::Timer3Timer()
{
    // A scanned code's file waits while another load runs.
    if (!read_params_request || scanned_file_loading_ || station_.param_load_running())
        return;
    Timer3->stop();
    const QString f = read_params_request_filename;
    // The name comes from a scanned code: only a plain file name in the
    // folder the requester chose is read. The request stays until the
    // load has ended (param_load_ended).
    scanned_file_loading_ = is_plain_file_name(QFileInfo(f).fileName()) && read_params(f, false, true);
    if (!scanned_file_loading_)
        read_params_request = false;
    Timer3->start();
}
