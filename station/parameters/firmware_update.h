#pragma once

#include "core/platform/clock.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// What the firmware update asks of the station. The main window answers
// each call with its own commands (connect, disconnect, parameter files,
// progress dialog, message box); the update only decides when.
class FirmwareUpdateStation {
public:
    virtual ~FirmwareUpdateStation() = default;

    // Settings the update changes for its run and gives back at its end.
    struct HeldSettings {
        int auto_graph = 0;
        int auto_results = 0;
        QString connect_usb_serial;
    };
    virtual HeldSettings held_settings() const = 0;
    virtual void set_held_settings(const HeldSettings &settings) = 0;
    // Sensor errors are cleared without the error dialog while set.
    virtual void set_error_autoclear(bool on) = 0;
    // The main window takes no input while the update runs.
    virtual void set_main_window_enabled(bool enabled) = 0;
    virtual void stop_graph_recording() = 0;

    virtual bool sensor_connected() const = 0;
    // Serial number and firmware version the connected sensor reported.
    virtual QString sensor_serial() const = 0;
    virtual QString sensor_firmware_version() const = 0;
    // A fresh USB listing: the number of sensors attached.
    virtual int usb_sensor_count() = 0;
    virtual bool economy_version() const = 0;
    virtual bool highspeed_version() const = 0;

    // Documents folder; empty when it cannot be determined.
    virtual QString documents_folder() const = 0;
    // Where vqboot and the page files lie.
    virtual QString program_folder() const = 0;

    // False when the file could not be written (the station has said why).
    virtual bool save_params(const QString &file) = 0;
    virtual void disconnect_sensor() = 0;
    // Starts the connect command; its outcome comes to
    // FirmwareUpdate::connect_outcome.
    virtual void connect_sensor() = 0;
    virtual bool connect_sequence_running() const = 0;
    // Starts loading parameters and calibration from `file` without asking;
    // false when the file could not be read or no load could start.
    virtual bool start_read_params(const QString &file) = 0;
    // The started load: still running, or ended with every value queued
    // for upload, or not.
    enum class ParamsRead { Running, Done, Failed };
    virtual ParamsRead params_read() const = 0;
    // Asks the sensor to store parameters and calibration.
    virtual void request_stores() = 0;
    virtual bool stores_pending() const = 0;

    virtual void show_progress(int position) = 0;
    virtual void close_progress() = 0;
    // Non-modal message box: it stays after the update ends.
    virtual void show_message(const QString &text) = 0;
};

// The "Sensor Firmware Update" command: saves the sensor's parameters and
// calibration, disconnects, runs vqboot on the page file of the sensor's
// variant, waits for exactly one sensor on the USB bus, reconnects, puts
// the saved values back and has the sensor store them.
//
// It never blocks: vqboot runs as a child process whose end arrives as a
// signal, and every wait is a state checked by a 50 ms timer against a
// limit. The station's own connect runs from a timer step, never from the
// 10 ms tick; its parameter-file load is a state of the station that this
// update's step looks at.
class FirmwareUpdate : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Preparing, BootLoaderRunning, WaitingForSensor, Reconnecting, Restoring, Storing };

    enum class Outcome {
        None,
        Succeeded,
        NotConnected,          // refused: no sensor connected
        MoreThanOneSensor,     // refused before anything changed
        NoDocumentsFolder,     // refused before anything changed
        NotInstalled,          // refused: vqboot or the page file is missing
        BootLoaderNotStarted,
        BootLoaderFailed,      // non-zero exit code (exit_code())
        BootLoaderCrashed,
        BootLoaderTimedOut,
        NoSensorReturned,
        SeveralSensorsReturned,
        ConnectFailed,
        NotIdentified,         // the connect sequence read no firmware version in time
        DifferentSensor,
        StoreNotAcknowledged,
        ParametersNotSaved,    // refused before the disconnect
        ParametersNotRestored, // the saved file stays for a later load
    };

    static constexpr int progress_maximum = 320;
    static constexpr int progress_boot_loader_start = 10;
    static constexpr int step_ms = 50;
    static constexpr int listing_interval_ms = 100;
    static constexpr qint64 sensor_return_limit_ms = 300000;
    // Programming a whole flash takes a few minutes; an automatic vqboot
    // waiting for a boot device that never comes would wait for ever.
    static constexpr qint64 boot_loader_limit_ms = 15 * 60 * 1000;
    static constexpr qint64 identification_limit_ms = 60000;
    static constexpr qint64 store_limit_ms = 30000;
    // While the parameters are written back and stored, the bar moves on
    // one step a second.
    static constexpr qint64 restore_progress_step_ms = 1000;

    static constexpr const char *parameter_file_name = "Kestrix_update.kqp";

    explicit FirmwareUpdate(FirmwareUpdateStation &station, const Clock &clock = steady_clock(),
                            QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    void set_clock(const Clock &clock) { clock_ = &clock; }

    // Starts an update; returns at once. Nothing happens while one runs.
    void start();
    // The outcome of the connect the reconnect started: true once the link
    // is up, false when the connect ended without it. Ignored when no
    // reconnect waits for it.
    void connect_outcome(bool connected);
    bool running() const { return state_ != State::Idle; }
    State state() const { return state_; }
    Outcome outcome() const { return outcome_; }
    int exit_code() const { return exit_code_; }
    int progress() const { return progress_; }
    // The boot loader's absolute program path and arguments of the last start.
    QString boot_loader_program() const { return program_; }
    QStringList boot_loader_arguments() const { return arguments_; }

    // The page file of a sensor variant ("update_economy.vq1",
    // "update.vq2", "update.vq1").
    static QString page_file_for(bool economy, bool highspeed);
    // The text the operator reads for the last outcome.
    QString outcome_message() const;
    // Meaning of a vqboot exit code.
    static QString exit_code_meaning(int exit_code);

signals:
    void finished(FirmwareUpdate::Outcome outcome);

private:
    void step();
    void boot_loader_finished(int exit_code, QProcess::ExitStatus status);
    void boot_loader_error(QProcess::ProcessError error);
    void log_boot_loader_output();
    void wait_for_sensor();
    void reconnect();
    void wait_for_identification();
    void restore_and_store();
    void wait_for_restore();
    void wait_for_stores();
    void finish(Outcome outcome);
    void enter(State state);
    qint64 elapsed() const { return clock_->now_ms() - state_since_; }
    QString parameter_file() const;
    void advance_progress(int position);
    void move_progress_while_restoring();

    FirmwareUpdateStation &station_;
    const Clock *clock_;
    QTimer timer_;
    QProcess *boot_loader_ = nullptr;
    State state_ = State::Idle;
    Outcome outcome_ = Outcome::None;
    qint64 state_since_ = 0;
    qint64 last_listing_ = 0;
    qint64 last_restore_progress_ = 0;
    int exit_code_ = 0;
    int progress_ = 0;
    bool stepping_ = false;
    bool boot_loader_close_requested_ = false;
    bool awaiting_connect_ = false; // the reconnect waits for the connect's outcome
    QString documents_;
    QString serial_before_;
    QString sensor_serial_after_;
    QString missing_file_;
    QString program_;
    QStringList arguments_;
    FirmwareUpdateStation::HeldSettings held_;
};
