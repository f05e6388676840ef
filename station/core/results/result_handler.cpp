#include "core/results/result_handler.h"

#include "core/settings/station_settings.h"

#include <QDir>

ResultHandler::ResultHandler(StationSettings &settings, QObject *parent) : QObject(parent), settings_(settings) {}

ResultHandler::~ResultHandler() = default;

void ResultHandler::dataset_received(QByteArrayView frame)
{
    // Stamped on arrival: the time of the result, unique among all results.
    pending_.push_back({frame.toByteArray(), recorder.unique_stamp(to_date_time_value(now()))});
    // What follows a result may open dialogs (an export's questions); it runs
    // after the receive step, from a posted call, so the link goes on while
    // such a dialog is open.
    if (!posted_) {
        posted_ = true;
        QMetaObject::invokeMethod(this, [this] { handle_pending(); }, Qt::QueuedConnection);
    }
}

void ResultHandler::handle_pending()
{
    posted_ = false;
    // A dialog opened for one result lets later ticks run; results that
    // arrive meanwhile wait here and follow in order once it is closed.
    if (handling_)
        return;
    handling_ = true;
    while (!pending_.empty()) {
        PendingResult next = std::move(pending_.front());
        pending_.pop_front();
        handle(next.frame, next.stamp);
    }
    handling_ = false;
}

void ResultHandler::handle(const QByteArray &frame, double stamp)
{
    emit result_arriving(stamp);
    ResultContext context = inputs.context;
    if (!context.scale)
        context.scale = &unknown_range_;
    const ResultRecorder::Outcome out = recorder.parse_result_dataset(frame, true, stamp, context, inputs.part);
    if (!out.is_result)
        return;

    database_results = out.dataset.record;
    if (settings_.auto_save_results > 0) {
        const ResultTextFile::Settings file_settings{settings_.auto_save_results_path,
                                                     settings_.start_result_with_scancode > 0};
        const QDateTime written = now();
        const auto outcome = result_text_file.append(file_settings, inputs.scan_code, inputs.serial, written, out.row,
                                                     inputs.unit_string, inputs.comment);
        // Told once per file; the next result tries again.
        if (outcome == ResultTextFile::Outcome::failed) {
            const auto name =
                ResultTextFile::file_name(file_settings, inputs.scan_code, inputs.serial, written.date());
            emit result_file_failed(QDir(settings_.auto_save_results_path).filePath(name.value_or(QString())));
        }
    }
    const QDateTime when = from_date_time_value(stamp);
    database_results.date = when.toString(QStringLiteral("yyyy-MM-dd"));
    database_results.time = when.toString(QStringLiteral("HH:mm:ss"));
    if (settings_.results_database) {
        // The settings as they are now take effect with this row.
        apply_database_settings();
        database_writer.add_result(database_results);
    }
    // The raw frame under the same stamp as its grid row, so that it comes
    // back with its code; stored before the views and exports answer, which
    // may wait for the operator.
    QString error;
    if (settings_.use_cpk && !inputs.long_term_code.trimmed().isEmpty() &&
        !long_term_file.store_result_dataset(inputs.long_term_code, frame, stamp, out.dataset.result_code_readable,
                                             &error))
        emit long_term_store_failed(error);
    emit result_recorded(out, frame);
}

void ResultHandler::apply_database_settings()
{
    database_writer.init(settings_.results_database_type, settings_.results_database_server,
                         settings_.results_database_port, settings_.results_database_name,
                         settings_.results_database_username, settings_.results_database_password);
    // Switched off, rows queued earlier wait without being tried, and are
    // written once it is switched on again.
    database_writer.set_writing(settings_.results_database);
}

void ResultHandler::open_database()
{
    apply_database_settings();
    database_writer.open_queue();
}
