#pragma once

#include "core/boot_device_detection.h"
#include "core/boot_link.h"
#include "core/exit_codes.h"
#include "core/page_file.h"

#include <QObject>
#include <QString>

class BootClock;

// Waits, limits and counts of the run.
namespace run_timing {
constexpr int64_t automatic_cycle_ms = 2500;  // detection per cycle, automatic mode
constexpr int64_t automatic_pause_ms = 1000;  // pause after an automatic cycle that found nothing
constexpr int64_t manual_cycle_ms = 10000;    // detection per cycle, manual and pre-filled modes
constexpr int manual_cycles = 4;
constexpr int64_t td_hold_ms = 100;           // after opening a TD spindle's port
constexpr int td_first_empty_frames = 2;
constexpr int td_more_empty_frames = 20;      // direct mode only
constexpr int64_t td_settle_ms = 20;          // before closing the TD spindle's port
constexpr int64_t port_settle_ms = 51;        // before and after opening the device port
constexpr int64_t open_retry_ms = 1000;
constexpr int connect_attempts = 3;
constexpr int64_t return_wait_ms = 10000;     // device back in normal operation after success
// While waiting for a device, the device listing is read again when a device
// change is noticed, yet never more often than every `listing_gap_ms` (a
// listing walks the system's device tree); without a notice it is read every
// `listing_interval_ms`, for devices whose arrival no watcher sees.
constexpr int64_t listing_gap_ms = 250;
constexpr int64_t listing_interval_ms = 1000;
// The tick while a transaction or a short pause runs, and while the run
// waits (for a device, for the operator, between cycles): waits of seconds
// need no 10 ms steps, and a wait should cost next to nothing.
constexpr int busy_tick_ms = 10;
constexpr int wait_tick_ms = 100;
} // namespace run_timing

enum class StatusColour { Unchanged, Yellow, Red, Lime };

enum class RunOutcome { Succeeded, Failed, NoBootDevice, FileRefused, Cancelled };

BootExitCode exit_code_of(RunOutcome outcome);

// The programming run: take a page file, prepare a TD spindle for a V2 file,
// wait for a boot device, connect, erase and program page by page, end boot
// mode, and in the automatic modes wait for the device to come back. It is an
// event-driven state machine: every tick (WM_TIMER_TICK) and every arrival of
// bytes pumps the line and moves the run on; nothing blocks the window thread.
class ProgrammingRun : public QObject {
    Q_OBJECT
public:
    ProgrammingRun(const BootClock &clock, SerialDeviceLister lister, uint32_t vendor_id, QObject *parent = nullptr);

    // Modes from the command line (fixed at show).
    void set_modes(bool autostart, bool autoprogram);
    // "Through Controller": read at each use, so a change takes effect with
    // the next frame built.
    void set_passthrough(bool on) { passthrough_ = on; }
    bool passthrough() const { return passthrough_; }

    // Reads the page file and starts the run. False when the file is refused;
    // page_file_refused() has then carried the message and nothing was sent.
    bool start(const QString &page_file);
    // Stops a wait or run at once: the port is closed, no exit frames are sent
    // (the device stays in boot mode), the outcome is Cancelled. During the
    // wait for the device to come back after a success the outcome stays
    // Succeeded.
    void cancel();
    bool running() const { return state_ != State::Idle; }

    // The tick's work: the receive pump, then the run's next step.
    void tick();
    // A serial device may have come or gone: the waits list the devices
    // again as soon as the listing gap allows.
    void devices_changed() { devices_changed_ = true; }
    // Device listings read since the start (waits read them sparingly).
    int listings() const { return listings_; }
    // The tick interval the run's state needs now (tick_interval_changed
    // tells each change).
    int tick_interval_ms() const { return tick_interval_ms_; }

    const BootDeviceDetection &detection() const { return detection_; }
    BootLink &link() { return link_; }
    const BootLink &link() const { return link_; }
    RunOutcome last_outcome() const { return outcome_; }
    const QString &refusal_message() const { return refusal_message_; }
    int pages_erased() const { return pages_erased_; }
    int pages_programmed() const { return pages_programmed_; }
    qint64 bytes_sent() const { return link_.bytes_sent(); }

signals:
    void status_changed(const QString &text, StatusColour colour);
    void progress_changed(int percent);
    void version_changed(const QString &version);
    void log_line(const QString &line, bool always);
    void page_file_refused(const QString &message);
    // The run ended; `close_program` after a success in an automatic mode.
    void finished(RunOutcome outcome, bool close_program);
    void tick_interval_changed(int interval_ms);

protected:
    bool event(QEvent *event) override;

private:
    enum class State {
        Idle,
        TdPrepOpening,
        TdPrepHold,
        TdPrepSettle,
        WaitCycle,
        WaitPause,
        ConnectPauseBefore,
        OpeningPort,
        ConnectPauseAfter,
        Connecting,
        Erasing,
        Programming,
        ReturnWait,
    };

    void advance();
    void list_devices_when_due();
    void enter(State state);
    void set_state(State state);
    int64_t elapsed() const;
    void set_status(const QString &text, StatusColour colour);
    void set_progress(int percent);
    void page_progress(int page);

    void begin_wait_cycle();
    void wait_cycle_body();
    void end_wait_cycle();
    void after_wait();
    void send_empty_frames();
    void open_device_port_attempt();
    void begin_connect_attempt();
    void begin_erasing();
    bool send_erase(int page);
    void begin_programming();
    bool send_next_program_page();
    void end_boot_mode(bool success);
    void complete(RunOutcome outcome, bool close_program);
    bool send(const QByteArray &command);

    const BootClock &clock_;
    BootDeviceDetection detection_;
    BootLink link_;
    PageImage image_;
    PageFileLayout layout_{};

    bool autostart_ = false;
    bool autoprogram_ = false;
    bool passthrough_ = false;

    State state_ = State::Idle;
    int64_t state_since_ = 0;
    int cycles_ = 0;
    int attempt_ = 0;
    int page_ = 0;
    QString device_port_;
    int progress_ = -1;
    RunOutcome outcome_ = RunOutcome::Succeeded;
    QString refusal_message_;
    int pages_erased_ = 0;
    int pages_programmed_ = 0;
    int64_t listed_at_ = 0;
    bool listed_once_ = false;
    bool devices_changed_ = false;
    int listings_ = 0;
    int tick_interval_ms_ = run_timing::wait_tick_ms;
};
