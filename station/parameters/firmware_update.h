#pragma once

#include "core/platform/clock.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class DeviceListing;
class Station;
struct StationSettings;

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
//
// The update reads the station, its settings and the USB listing itself.
// What the window shows or does (its input, the error dialog, the progress
// dialog, the message box, and the connect, disconnect and parameter-file
// commands, which change its controls and part data too) goes out as the
// signals below, connected directly: each happens where the update emits it.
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

    // Where the update finds what it needs at its start.
    struct Folders {
        QString documents; // for the parameter file; empty when unknown
        QString program;   // vqboot and the page files
    };

    // The connect's outcome (Station::connected, Station::connect_ended) is
    // taken after the tick that brought it.
    FirmwareUpdate(Station &station, StationSettings &settings, DeviceListing &usb_listing,
                   const Clock &clock = steady_clock(), QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    void set_clock(const Clock &clock) { clock_ = &clock; }

    // Starts an update; returns at once. Nothing happens while one runs.
    void start(const Folders &folders);
    // The answer to parameters_save_requested: false when the file could
    // not be written (the one who saved has said why).
    void parameters_saved(bool saved) { parameters_saved_ = saved; }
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
    // The main window takes no input while the update runs.
    void main_window_enabled(bool enabled);
    // Sensor errors are cleared without the error dialog while on.
    void error_autoclear(bool on);
    void graph_recording_stop_requested();
    // The operator's disconnect and connect commands; the connect's outcome
    // comes from the station.
    void disconnect_requested();
    void connect_requested();
    // Save the sensor's parameters and calibration to `file`; answered by
    // parameters_saved.
    void parameters_save_requested(const QString &file);
    // Load parameters and calibration from `file` without asking; the
    // station's parameter load tells whether one started and how it ended.
    void parameters_restore_requested(const QString &file);
    void progress_shown(int position);
    void progress_closed();
    // For a non-modal message box: it stays after the update ends.
    void message(const QString &text);
    void finished(FirmwareUpdate::Outcome outcome);

private:
    void step();
    // The outcome of the connect the reconnect started: true once the link
    // is up, false when the connect ended without it. Ignored when no
    // reconnect waits for it.
    void connect_outcome(bool connected);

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

    bool sensor_connected() const;
    QString sensor_serial() const;
    int usb_sensor_count();
    void stop_graph_recording() { emit graph_recording_stop_requested(); }
    void set_held_settings(int auto_graph, int auto_results, const QString &connect_usb_serial);

    Station &station_;
    StationSettings &settings_;
    DeviceListing &usb_listing_;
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
    bool parameters_saved_ = false;
    // The settings the update changes for its run and gives back at its end.
    int held_auto_graph_ = 0;
    int held_auto_results_ = 0;
    QString held_connect_usb_serial_;
};
