#include "parameters/firmware_update.h"

#include "core/platform/station_log.h"
#include "core/settings/station_settings.h"
#include "core/station.h"
#include "core/texts/message_texts.h"
#include "parameters/device_listing.h"

#include <QDir>
#include <QFileInfo>

namespace {
// While vqboot runs the bar creeps up one step a second, so the operator sees
// the station is alive; the wait for the sensor then moves it on by one per
// listing, as far as the maximum.
constexpr int boot_loader_progress_span = 150;
constexpr qint64 boot_loader_progress_step_ms = 1000;
// After asking vqboot to close (time limit), it gets this long before it is killed.
constexpr qint64 boot_loader_close_grace_ms = 10000;
} // namespace

FirmwareUpdate::FirmwareUpdate(Station &station, StationSettings &settings, DeviceListing &usb_listing,
                               const Clock &clock, QObject *parent)
    : QObject(parent), station_(station), settings_(settings), usb_listing_(usb_listing), clock_(&clock)
{
    timer_.setInterval(step_ms);
    connect(&timer_, &QTimer::timeout, this, &FirmwareUpdate::step);
    // The reconnect goes on with the connect's outcome, after the tick that
    // brought it: up, or ended without the link.
    connect(&station_, &Station::connected, this, [this] { connect_outcome(true); }, Qt::QueuedConnection);
    connect(&station_, &Station::connect_ended, this, [this] { connect_outcome(false); }, Qt::QueuedConnection);
}

FirmwareUpdate::~FirmwareUpdate()
{
    if (boot_loader_) {
        boot_loader_->disconnect(this);
        if (boot_loader_->state() != QProcess::NotRunning) {
            boot_loader_->kill();
            boot_loader_->waitForFinished(1000);
        }
    }
}

QString FirmwareUpdate::page_file_for(bool economy, bool highspeed)
{
    if (economy)
        return QStringLiteral("update_economy.vq1");
    if (highspeed)
        return QStringLiteral("update.vq2");
    return QStringLiteral("update.vq1");
}

QString FirmwareUpdate::exit_code_meaning(int exit_code)
{
    switch (exit_code) {
    case 0:
        return QStringLiteral("success");
    case 1:
        return QStringLiteral("programming failed");
    case 2:
        return QStringLiteral("no boot device found");
    case 3:
        return QStringLiteral("page file refused");
    case 4:
        return QStringLiteral("cancelled");
    default:
        return QStringLiteral("unknown exit code");
    }
}

bool FirmwareUpdate::sensor_connected() const
{
    // The transmitter runs from the open link to its close or loss.
    return station_.timer1_enabled;
}

QString FirmwareUpdate::sensor_serial() const { return station_.link.serial_number; }

int FirmwareUpdate::usb_sensor_count()
{
    usb_listing_.enumerate_usb_devices();
    return usb_listing_.usb_count;
}

void FirmwareUpdate::set_held_settings(int auto_graph, int auto_results, const QString &connect_usb_serial)
{
    settings_.auto_graph = auto_graph;
    settings_.auto_results = auto_results;
    settings_.connect_usb_serial = connect_usb_serial;
}

QString FirmwareUpdate::parameter_file() const
{
    return QDir(documents_).filePath(QString::fromLatin1(parameter_file_name));
}

void FirmwareUpdate::enter(State state)
{
    state_ = state;
    state_since_ = clock_->now_ms();
}

void FirmwareUpdate::advance_progress(int position)
{
    progress_ = std::min(position, progress_maximum);
    emit progress_shown(progress_);
}

void FirmwareUpdate::start(const Folders &folders)
{
    if (running())
        return;
    outcome_ = Outcome::None;
    exit_code_ = 0;
    boot_loader_close_requested_ = false;
    sensor_serial_after_.clear();
    missing_file_.clear();
    program_.clear();
    arguments_.clear();
    // Only a connected sensor's values can be saved and put back.
    if (!sensor_connected()) {
        outcome_ = Outcome::NotConnected;
        emit message(outcome_message());
        emit finished(outcome_);
        return;
    }

    emit main_window_enabled(false);
    stop_graph_recording();
    held_auto_graph_ = settings_.auto_graph;
    held_auto_results_ = settings_.auto_results;
    held_connect_usb_serial_ = settings_.connect_usb_serial;
    set_held_settings(0, 0, QStringLiteral("*"));
    emit error_autoclear(true);
    enter(State::Preparing);

    if (usb_sensor_count() > 1) {
        stop_graph_recording();
        finish(Outcome::MoreThanOneSensor);
        return;
    }
    advance_progress(0);
    documents_ = folders.documents;
    if (documents_.isEmpty()) {
        finish(Outcome::NoDocumentsFolder);
        return;
    }
    // The sensor's identity is forgotten at the disconnect: take it first.
    serial_before_ = sensor_serial().trimmed();
    const QDir folder(folders.program);
    program_ = folder.absoluteFilePath(QStringLiteral("vqboot"));
    arguments_ = {QStringLiteral("-a"),
                  folder.absoluteFilePath(
                      page_file_for(station_.link.firmware.economy_version, station_.link.firmware.highspeed_version))};
    // vqboot started without its page file waits for an operator to choose
    // one; an update that cannot run leaves the sensor connected instead.
    for (const QString &needed : {program_, arguments_.last()}) {
        if (!QFileInfo::exists(needed)) {
            missing_file_ = needed;
            finish(Outcome::NotInstalled);
            return;
        }
    }
    // Without the saved file the sensor's values would be lost with the old
    // firmware: no update then. The folder is made if it is not there yet.
    parameters_saved_ = false;
    if (QDir().mkpath(documents_))
        emit parameters_save_requested(parameter_file());
    if (!parameters_saved_) {
        finish(Outcome::ParametersNotSaved);
        return;
    }
    emit disconnect_requested();
    advance_progress(progress_boot_loader_start);

    delete boot_loader_;
    boot_loader_ = new QProcess(this);
    boot_loader_->setProgram(program_);
    boot_loader_->setArguments(arguments_);
    boot_loader_->setWorkingDirectory(folder.absolutePath());
    // vqboot tells its caller every status it shows (a terminal user reads
    // them there); the operator sees its window, so here they go to the log.
    boot_loader_->setProcessChannelMode(QProcess::MergedChannels);
    connect(boot_loader_, &QProcess::readyReadStandardOutput, this, &FirmwareUpdate::log_boot_loader_output);
    connect(boot_loader_, &QProcess::finished, this, &FirmwareUpdate::boot_loader_finished);
    connect(boot_loader_, &QProcess::errorOccurred, this, &FirmwareUpdate::boot_loader_error);
    enter(State::BootLoaderRunning);
    timer_.start();
    boot_loader_->start();
}

namespace {
// vqboot starts each line with its own name, which the log names as source.
void log_boot_loader_line(QString line)
{
    line = line.trimmed();
    if (line.startsWith(QLatin1String("vqboot: ")))
        line.remove(0, 8);
    if (!line.isEmpty())
        write_station_log(QStringLiteral("vqboot"), line);
}
} // namespace

void FirmwareUpdate::log_boot_loader_output()
{
    while (boot_loader_ && boot_loader_->canReadLine())
        log_boot_loader_line(QString::fromLocal8Bit(boot_loader_->readLine()));
}

void FirmwareUpdate::step()
{
    // The station's connect waits with the event loop running; a step that
    // fires inside it must not start the same work again.
    if (stepping_)
        return;
    stepping_ = true;
    switch (state_) {
    case State::Idle:
        timer_.stop();
        break;
    case State::Preparing:
        break;
    case State::BootLoaderRunning:
        advance_progress(progress_boot_loader_start +
                         int(std::min<qint64>(elapsed() / boot_loader_progress_step_ms, boot_loader_progress_span)));
        if (boot_loader_ && elapsed() > boot_loader_limit_ms) {
            if (elapsed() > boot_loader_limit_ms + boot_loader_close_grace_ms)
                boot_loader_->kill();
            else if (!boot_loader_close_requested_) {
                boot_loader_close_requested_ = true;
                boot_loader_->terminate(); // vqboot closes like its close box
            }
        }
        break;
    case State::WaitingForSensor:
        wait_for_sensor();
        break;
    case State::Reconnecting:
        wait_for_identification();
        break;
    case State::Restoring:
        wait_for_restore();
        break;
    case State::Storing:
        wait_for_stores();
        break;
    }
    stepping_ = false;
}

void FirmwareUpdate::boot_loader_error(QProcess::ProcessError error)
{
    if (state_ == State::BootLoaderRunning && error == QProcess::FailedToStart)
        finish(Outcome::BootLoaderNotStarted);
}

void FirmwareUpdate::boot_loader_finished(int exit_code, QProcess::ExitStatus status)
{
    log_boot_loader_output();
    if (boot_loader_)
        log_boot_loader_line(QString::fromLocal8Bit(boot_loader_->readAll()));
    if (state_ != State::BootLoaderRunning)
        return;
    if (boot_loader_close_requested_) {
        finish(Outcome::BootLoaderTimedOut);
        return;
    }
    if (status == QProcess::CrashExit) {
        finish(Outcome::BootLoaderCrashed);
        return;
    }
    exit_code_ = exit_code;
    if (exit_code != 0) {
        // The flash may hold half a firmware: nothing is written back.
        finish(Outcome::BootLoaderFailed);
        return;
    }
    enter(State::WaitingForSensor);
    last_listing_ = clock_->now_ms();
}

void FirmwareUpdate::wait_for_sensor()
{
    const qint64 now = clock_->now_ms();
    if (now - last_listing_ < listing_interval_ms)
        return;
    last_listing_ = now;
    const int sensors = usb_sensor_count();
    if (progress_ < progress_maximum)
        advance_progress(progress_ + 1);
    if (sensors == 1) {
        reconnect();
        return;
    }
    if (elapsed() > sensor_return_limit_ms) {
        stop_graph_recording();
        finish(sensors == 0 ? Outcome::NoSensorReturned : Outcome::SeveralSensorsReturned);
    }
}

void FirmwareUpdate::reconnect()
{
    enter(State::Reconnecting);
    awaiting_connect_ = true;
    // The outcome may come before this returns (no such port).
    emit connect_requested();
}

void FirmwareUpdate::connect_outcome(bool connected)
{
    if (state_ != State::Reconnecting || !awaiting_connect_)
        return;
    awaiting_connect_ = false;
    if (!connected) {
        stop_graph_recording();
        finish(Outcome::ConnectFailed);
        return;
    }
    state_since_ = clock_->now_ms();
}

void FirmwareUpdate::wait_for_identification()
{
    // Nothing to look at before the connect has told its outcome; the
    // identification's limit runs from the link's coming up.
    if (awaiting_connect_)
        return;
    if (!sensor_connected()) {
        finish(Outcome::NotIdentified);
        return;
    }
    if (station_.link.sequence_running()) {
        if (elapsed() > identification_limit_ms)
            finish(Outcome::NotIdentified);
        return;
    }
    stop_graph_recording();
    if (station_.link.firmware.firmware_version.isEmpty()) {
        finish(Outcome::NotIdentified);
        return;
    }
    sensor_serial_after_ = sensor_serial().trimmed();
    if (serial_before_.isEmpty() || sensor_serial_after_ != serial_before_) {
        // Calibration belongs to one sensor; another one gets none of it.
        finish(Outcome::DifferentSensor);
        return;
    }
    restore_and_store();
}

void FirmwareUpdate::move_progress_while_restoring()
{
    const qint64 now = clock_->now_ms();
    if (now - last_restore_progress_ < restore_progress_step_ms)
        return;
    last_restore_progress_ = now;
    advance_progress(progress_ + 1);
}

void FirmwareUpdate::restore_and_store()
{
    enter(State::Restoring);
    // The connect sequence closed the dialog at its end: it shows again for
    // the waits that are left.
    last_restore_progress_ = clock_->now_ms();
    advance_progress(progress_);
    // A load that started runs until a later tick: one running now that was
    // not before is this one. One running already refuses the file.
    const bool load_was_running = station_.param_load_running();
    emit parameters_restore_requested(parameter_file());
    if (load_was_running || !station_.param_load_running())
        finish(Outcome::ParametersNotRestored);
}

void FirmwareUpdate::wait_for_restore()
{
    // Writing the parameters back takes a while; the bar moves on.
    move_progress_while_restoring();
    if (station_.param_load_running())
        return;
    if (station_.last_param_load_end() != Station::ActionEnd::Done) {
        finish(Outcome::ParametersNotRestored);
        return;
    }
    if (!sensor_connected()) {
        finish(Outcome::StoreNotAcknowledged);
        return;
    }
    // The sensor is asked to store parameters and calibration.
    SensorLink &link = station_.link;
    link.calib_param_save_request = true;
    link.param_save_request = true;
    link.calib_param_save_request_processed = false;
    link.param_save_request_processed = false;
    enter(State::Storing);
}

void FirmwareUpdate::wait_for_stores()
{
    // A disconnect clears the requests too: only a link still up means the
    // sensor acknowledged both.
    if (!sensor_connected()) {
        finish(Outcome::StoreNotAcknowledged);
        return;
    }
    move_progress_while_restoring();
    if (!station_.link.param_save_request && !station_.link.calib_param_save_request) {
        stop_graph_recording();
        finish(Outcome::Succeeded);
        return;
    }
    if (elapsed() > store_limit_ms)
        finish(Outcome::StoreNotAcknowledged);
}

void FirmwareUpdate::finish(Outcome outcome)
{
    timer_.stop();
    awaiting_connect_ = false;
    const bool reconnected = state_ == State::Reconnecting || state_ == State::Restoring || state_ == State::Storing;
    state_ = State::Idle;
    outcome_ = outcome;
    if (reconnected && sensor_connected())
        emit disconnect_requested();
    emit error_autoclear(false);
    set_held_settings(held_auto_graph_, held_auto_results_, held_connect_usb_serial_);
    emit progress_closed();
    emit main_window_enabled(true);
    emit message(outcome_message());
    emit finished(outcome);
}

QString FirmwareUpdate::outcome_message() const
{
    auto failed = [](const QString &cause) { return Messages[32] + QLatin1Char('\n') + cause; };
    switch (outcome_) {
    case Outcome::None:
        return {};
    case Outcome::Succeeded:
        return Messages[33];
    case Outcome::MoreThanOneSensor:
        return Messages[30];
    case Outcome::NotConnected:
        return failed(QStringLiteral("No sensor is connected."));
    case Outcome::NoDocumentsFolder:
        return failed(QStringLiteral("The documents folder for the parameter file is unknown."));
    case Outcome::NotInstalled:
        return failed(QStringLiteral("%1 is missing.").arg(QDir::toNativeSeparators(missing_file_)));
    case Outcome::BootLoaderNotStarted:
        return failed(QStringLiteral("vqboot could not be started (%1).").arg(program_));
    case Outcome::BootLoaderFailed:
        return failed(QStringLiteral("vqboot ended with exit code %1: %2.").arg(exit_code_).arg(exit_code_meaning(exit_code_)));
    case Outcome::BootLoaderCrashed:
        return failed(QStringLiteral("vqboot crashed."));
    case Outcome::BootLoaderTimedOut:
        return failed(QStringLiteral("vqboot did not end within %1 minutes.").arg(boot_loader_limit_ms / 60000));
    case Outcome::NoSensorReturned:
        return failed(QStringLiteral("No sensor appeared within %1 minutes.").arg(sensor_return_limit_ms / 60000));
    case Outcome::SeveralSensorsReturned:
        return failed(QStringLiteral("More than one sensor is attached."));
    case Outcome::ConnectFailed:
        return failed(QStringLiteral("The sensor could not be connected."));
    case Outcome::NotIdentified:
        return failed(QStringLiteral("The sensor did not report its firmware version."));
    case Outcome::DifferentSensor:
        return failed(QStringLiteral("Another sensor (%1) came back; the values of sensor %2 were not written.")
                          .arg(sensor_serial_after_, serial_before_));
    case Outcome::StoreNotAcknowledged:
        return failed(QStringLiteral("The sensor did not acknowledge storing its parameters and calibration."));
    case Outcome::ParametersNotSaved:
        return failed(QStringLiteral("The parameter file %1 could not be written; the sensor was left as it is.")
                          .arg(QDir::toNativeSeparators(parameter_file())));
    case Outcome::ParametersNotRestored:
        return failed(QStringLiteral("The parameters and calibration could not be written back; they are kept in %1.")
                          .arg(QDir::toNativeSeparators(parameter_file())));
    }
    return {};
}
