/*
 * Carries a firmware update from page file to programmed device as a state machine. start() loads
 * the image and begins the wait; after that ticks, arriving bytes and a lost line call advance(),
 * which does the step that state_ asks for and returns without blocking. The path is an optional
 * TD spindle preparation, the wait, opening the port, connect, erase, program and, in the
 * automatic modes, a wait for the device's return. Commands go out one at a time over link_, the
 * next one after the reply to the last. From connecting on, success and failure both pass through
 * end_boot_mode(), while cancel() bypasses it.
 */
#include "core/programming_run.h"

#include "core/boot_clock.h"
#include "core/boot_frame.h"
#include "core/boot_messages.h"

#include <QFileInfo>

namespace {

// The status line's fixed texts.
const QString text_cancelled = QStringLiteral("Cancelled");
const QString text_cannot_open_port = QStringLiteral("Cannot open Port!");
const QString text_waiting = QStringLiteral("Waiting for boot device. Reboot the device you wish to program!");
const QString text_no_boot_device = QStringLiteral("No boot device found.");
const QString text_connecting = QStringLiteral("Establishing connection with device.");
const QString text_erasing = QStringLiteral("Erasing device");
const QString text_programming = QStringLiteral("Programming device");
const QString text_success = QStringLiteral("Programming successful");
const QString text_failed = QStringLiteral("Programming failed!");

} // namespace

BootExitCode exit_code_of(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Succeeded:
        return BootExitCode::Success;
    case RunOutcome::Failed:
        return BootExitCode::ProgrammingFailed;
    case RunOutcome::NoBootDevice:
        return BootExitCode::NoBootDevice;
    case RunOutcome::FileRefused:
        return BootExitCode::PageFileRefused;
    case RunOutcome::Cancelled:
        return BootExitCode::Cancelled;
    }
    // Reached only by a value outside the enumerators, which then counts as a failure and not as a
    // success.
    return BootExitCode::ProgrammingFailed;
}

ProgrammingRun::ProgrammingRun(const BootClock &clock, SerialDeviceLister lister, uint32_t vendor_id, QObject *parent)
    : QObject(parent), clock_(clock), detection_(std::move(lister), vendor_id), link_(clock, this)
{
    link_.log = [this](const QString &line, bool always) { emit log_line(line, always); };
    // Replies are taken as soon as they arrive rather than on the next tick:
    // the reply time of the device then sets the pace of the run.
    connect(&link_, &BootLink::bytes_arrived, this, &ProgrammingRun::tick);
    // A lost line goes straight to the state's step, without pumping first, so a waiting
    // transaction need not sit until the next tick.
    connect(&link_, &BootLink::line_lost, this, &ProgrammingRun::advance);
}

void ProgrammingRun::set_modes(bool autostart, bool autoprogram)
{
    autostart_ = autostart;
    autoprogram_ = autoprogram;
}

bool ProgrammingRun::event(QEvent *event)
{
    // The posted tick arrives here as a custom event; true marks it handled, and other events keep
    // QObject's treatment.
    if (event->type() == boot_messages::event_type(boot_messages::WM_TIMER_TICK)) {
        tick();
        return true;
    }
    return QObject::event(event);
}

void ProgrammingRun::tick()
{
    // Pump first: advance() looks for a reply before it looks at the time-out, so bytes already
    // received must be taken in by then.
    link_.pump();
    advance();
}

void ProgrammingRun::enter(State state)
{
    // Also restarts the state's clock, even when the state stays the same, as on a second connect
    // attempt. set_state() alone leaves the clock running and serves the way into Idle, where no
    // time is measured.
    set_state(state);
    state_since_ = clock_.now_ms();
}

void ProgrammingRun::set_state(State state)
{
    state_ = state;
    const bool waiting = state == State::Idle || state == State::WaitCycle || state == State::WaitPause
        || state == State::ReturnWait;
    const int interval = waiting ? run_timing::wait_tick_ms : run_timing::busy_tick_ms;
    // Signals on a change only, so moving between two busy states does not disturb the timer.
    if (interval != tick_interval_ms_) {
        tick_interval_ms_ = interval;
        emit tick_interval_changed(interval);
    }
}

int64_t ProgrammingRun::elapsed() const { return clock_.now_ms() - state_since_; }

void ProgrammingRun::list_devices_when_due()
{
    const int64_t now = clock_.now_ms();
    const int64_t since = now - listed_at_;
    // After a listing at 5000 ms, a device notice at 5100 is served from 5250 on; without a notice
    // the next listing is due at 6000. The very first call lists at once, as listed_at_ has no
    // meaning yet.
    if (listed_once_ && since < run_timing::listing_interval_ms
        && !(devices_changed_ && since >= run_timing::listing_gap_ms))
        return;
    detection_.enumerate_usb_devices();
    ++listings_;
    listed_at_ = now;
    listed_once_ = true;
    devices_changed_ = false;
}

void ProgrammingRun::set_status(const QString &text, StatusColour colour) { emit status_changed(text, colour); }

void ProgrammingRun::set_progress(int percent)
{
    // Called on each tick and page, so repeats are dropped here; start() sets progress_ to -1 to
    // let the first value through.
    if (percent == progress_)
        return;
    progress_ = percent;
    emit progress_changed(percent);
}

// With last page 1023, page 64 gives 6400 / 1023 = 6 and page 1023 gives 100. The bar runs through
// this range twice, for erasing and for programming.
void ProgrammingRun::page_progress(int page) { set_progress(page * 100 / layout_.last_sent_page); }

bool ProgrammingRun::start(const QString &page_file)
{
    // A second start is turned down without any signal; the run in progress keeps its image and
    // counts.
    if (running())
        return false;
    const PageFileKind kind = page_file_kind_of(page_file);
    PageFileReadResult read = read_page_file(page_file, kind);
    if (!read.ok) {
        // A refusal ends here without finished(), and the counts of an earlier run stay as they
        // were.
        outcome_ = RunOutcome::FileRefused;
        refusal_message_ = read.error;
        emit page_file_refused(read.error);
        return false;
    }
    image_ = std::move(read.image);
    layout_ = page_file_layout(kind);
    cycles_ = 0;
    pages_erased_ = 0;
    pages_programmed_ = 0;
    link_.reset_bytes_sent();
    progress_ = -1;
    device_port_.clear();
    // Can run through to finished() before start() returns true: with passthrough on and no TD
    // spindle port found, after_wait() completes the run within this call.
    begin_wait_cycle();
    return true;
}

void ProgrammingRun::cancel()
{
    if (!running())
        return;
    // Close before finished() goes out, so that a handler which starts a new run finds the port
    // free.
    if (link_.is_open())
        link_.close();
    if (state_ == State::ReturnWait) {
        // The flash is programmed and boot mode has ended; only the wait
        // for the device to come back is cut short, which the caller must
        // not read as a failed update.
        complete(RunOutcome::Succeeded, false);
        return;
    }
    set_state(State::Idle);
    outcome_ = RunOutcome::Cancelled;
    set_status(text_cancelled, StatusColour::Red);
    emit finished(RunOutcome::Cancelled, false);
}

// ---- waiting for a boot device ----

void ProgrammingRun::begin_wait_cycle()
{
    if (image_.kind == PageFileKind::Vq2) {
        // A V2 device in normal operation runs as a TD spindle; empty frames
        // on its port send it into its boot loader.
        detection_.td_spindle_found = false;
        // Lists at once, past the limits of list_devices_when_due(). The flag is cleared just
        // before, so that a spindle seen in an earlier cycle does not count for this one.
        detection_.enumerate_usb_devices();
        if (detection_.td_spindle_found) {
            enter(State::TdPrepOpening);
            advance();
            return;
        }
    }
    wait_cycle_body();
}

void ProgrammingRun::send_empty_frames()
{
    const QByteArray empty = boot_frame::build(boot_frame::delimiter_for(passthrough_), {});
    // Direct mode sends 2 + 20 = 22 frames at most and stops the second batch at the first failed
    // send; through a controller it is just these 2.
    for (int i = 0; i < run_timing::td_first_empty_frames; ++i)
        link_.send_raw(empty);
    if (!passthrough_) {
        for (int i = 0; i < run_timing::td_more_empty_frames; ++i)
            if (!link_.send_raw(empty))
                break;
    }
}

void ProgrammingRun::wait_cycle_body()
{
    set_status(text_waiting, StatusColour::Yellow);
    set_progress(0);
    // Through a controller there is no boot device to wait for on USB, so the cycle ends as soon
    // as it begins.
    if (passthrough_) {
        end_wait_cycle();
        return;
    }
    enter(State::WaitCycle);
    advance();
}

void ProgrammingRun::end_wait_cycle()
{
    // Only the modes without autoprogram count cycles: after cycles 1 to 3 without a device
    // another begins, after the fourth after_wait() reports none, at about 4 * 10 s = 40 s. With
    // autoprogram the count stays 0, so the wait goes on until a device appears or the run is
    // cancelled.
    if (!autoprogram_)
        ++cycles_;
    if (!passthrough_ && detection_.usb_count() == 0 && cycles_ < run_timing::manual_cycles) {
        begin_wait_cycle();
        return;
    }
    after_wait();
}

void ProgrammingRun::after_wait()
{
    if (passthrough_) {
        // Through a controller the device is reached on the TD spindle's
        // port; when no detection has named one yet, look it up now rather
        // than fail on an empty port name.
        if (detection_.td_spindle_port.isEmpty())
            detection_.enumerate_usb_devices();
        device_port_ = detection_.td_spindle_port;
        if (device_port_.isEmpty()) {
            set_status(text_no_boot_device, StatusColour::Red);
            complete(RunOutcome::NoBootDevice, false);
            return;
        }
    } else {
        if (detection_.usb_count() == 0) {
            set_status(text_no_boot_device, StatusColour::Red);
            complete(RunOutcome::NoBootDevice, false);
            return;
        }
        // With several boot devices listed, the first one is programmed.
        device_port_ = detection_.usb_comport().first();
    }
    set_status(text_connecting, StatusColour::Yellow);
    set_progress(0);
    enter(State::ConnectPauseBefore);
}

// ---- connect, erase, program ----

bool ProgrammingRun::send(const QByteArray &command)
{
    return link_.begin_transaction(boot_frame::delimiter_for(passthrough_), command);
}

void ProgrammingRun::open_device_port_attempt()
{
    // Called again on each step in OpeningPort until the port opens or the retry time is over,
    // since a port that has just appeared may not open at the first try.
    if (link_.try_open(device_port_)) {
        enter(State::ConnectPauseAfter);
    } else if (elapsed() > run_timing::open_retry_ms) {
        // The run goes on: every transaction on a closed port fails at once.
        link_.log_open_failed(device_port_);
        enter(State::ConnectPauseAfter);
    }
}

void ProgrammingRun::begin_connect_attempt()
{
    // Counted before sending: a send that fails at once re-enters advance(), which may call this
    // method again, and the count ends that recursion after three attempts.
    ++attempt_;
    enter(State::Connecting);
    if (!send(boot_frame::connect_command()))
        advance();
}

void ProgrammingRun::begin_erasing()
{
    set_status(text_erasing, StatusColour::Yellow);
    // The whole sent range is erased, whether or not the file has a record for a page: 64 to 1023
    // is 960 pages for a .vq1 file. Programming starts after the last erase reply.
    page_ = layout_.first_sent_page;
    enter(State::Erasing);
    if (!send_erase(page_))
        end_boot_mode(false);
}

bool ProgrammingRun::send_erase(int page)
{
    page_progress(page);
    return send(boot_frame::erase_command(page));
}

void ProgrammingRun::begin_programming()
{
    set_status(text_programming, StatusColour::Yellow);
    // One before the first page, because send_next_program_page() steps forward before it looks;
    // for a .vq2 file this is -1.
    page_ = layout_.first_sent_page - 1;
    enter(State::Programming);
    if (!send_next_program_page())
        end_boot_mode(false);
}

// Sends the next page that has a record; pages without one count as sent.
// False when the send failed at once (port closed); when no page is left the
// run ends successfully.
bool ProgrammingRun::send_next_program_page()
{
    // With a single record for page 100 of a .vq1 file, the first call skips 64 to 99 and sends
    // 100; the call after its reply runs past 1023 and ends the run.
    while (++page_ <= layout_.last_sent_page) {
        page_progress(page_);
        if (!image_.present[size_t(page_)])
            continue;
        return send(boot_frame::program_command(page_, image_.pages[size_t(page_)].data(), page_size));
    }
    end_boot_mode(true);
    // True although nothing was sent: the run has already ended, and false would make the caller
    // end it again as failed.
    return true;
}

void ProgrammingRun::end_boot_mode(bool success)
{
    // Whatever the outcome, the device is told to leave boot mode.
    if (passthrough_) {
        link_.send_raw(boot_frame::exit_frame_x00_controller());
        link_.send_raw(boot_frame::exit_frame_x00_controller());
        link_.send_raw(boot_frame::exit_frame_X00_controller());
        link_.send_raw(boot_frame::exit_frame_X00_controller());
    }
    // Sent in both modes, after the controller's frames if there are any. No reply is awaited, so
    // a closed port does not hold up the end of the run.
    for (int i = 0; i < 3; ++i)
        link_.send_raw(boot_frame::exit_frame_X00_direct());

    if (!success) {
        set_status(text_failed, StatusColour::Red);
        link_.close();
        complete(RunOutcome::Failed, false);
        return;
    }
    set_status(text_success, StatusColour::Lime);
    if (autostart_ || autoprogram_) {
        // Forget the earlier sighting, so that only a listing made after the exit frames can
        // report the device as back. The port stays open until ReturnWait ends.
        if (image_.kind == PageFileKind::Vq2)
            detection_.td_spindle_found = false;
        else
            detection_.tt_sensor_found = false;
        enter(State::ReturnWait);
        return;
    }
    link_.close();
    complete(RunOutcome::Succeeded, false);
}

void ProgrammingRun::complete(RunOutcome outcome, bool close_program)
{
    // Idle and the outcome are set before the signal, so a handler of finished() sees running()
    // false and may call start(). Callers must therefore return right after complete().
    set_state(State::Idle);
    outcome_ = outcome;
    emit finished(outcome, close_program);
}

void ProgrammingRun::advance()
{
    switch (state_) {
    // A tick or a line signal that comes in after the run has ended does nothing.
    case State::Idle:
        return;
    case State::TdPrepOpening:
        if (link_.try_open(detection_.td_spindle_port)) {
            enter(State::TdPrepHold);
        } else if (elapsed() > run_timing::open_retry_ms) {
            // Not fatal: the run goes on to the normal wait, and the device can still be rebooted
            // by hand.
            link_.log_open_failed(detection_.td_spindle_port);
            set_status(text_cannot_open_port, StatusColour::Unchanged);
            wait_cycle_body();
        }
        return;
    case State::TdPrepHold:
        if (elapsed() >= run_timing::td_hold_ms) {
            send_empty_frames();
            enter(State::TdPrepSettle);
        }
        return;
    case State::TdPrepSettle:
        if (elapsed() >= run_timing::td_settle_ms) {
            // The same link_ opens the boot device's port later, so the spindle's port has to be
            // given up here.
            link_.close();
            wait_cycle_body();
        }
        return;
    case State::WaitCycle: {
        list_devices_when_due();
        const int64_t limit = autoprogram_ ? run_timing::automatic_cycle_ms : run_timing::manual_cycle_ms;
        // One percent per 100 ms: a manual cycle of 10000 ms fills the bar to 100, an automatic
        // one of 2500 ms stops at 25.
        set_progress(int(std::min<int64_t>(elapsed(), limit) / 100));
        if (detection_.usb_count() > 0)
            end_wait_cycle();
        else if (elapsed() > limit) {
            // No listing is made during the pause; a device that arrives then is found in the next
            // cycle.
            if (autoprogram_)
                enter(State::WaitPause);
            else
                end_wait_cycle();
        }
        return;
    }
    case State::WaitPause:
        if (elapsed() >= run_timing::automatic_pause_ms)
            end_wait_cycle();
        return;
    case State::ConnectPauseBefore:
        if (elapsed() >= run_timing::port_settle_ms) {
            // Entering the state first starts the 1000 ms retry time at the first try and leaves
            // the settling pause out of it.
            enter(State::OpeningPort);
            open_device_port_attempt();
        }
        return;
    case State::OpeningPort:
        open_device_port_attempt();
        return;
    case State::ConnectPauseAfter:
        if (elapsed() >= run_timing::port_settle_ms) {
            attempt_ = 0;
            begin_connect_attempt();
        }
        return;
    case State::Connecting:
        // The reply is looked for before the time-out, so one that came in just before a late tick
        // still counts. Without a reply, a transaction no longer pending is treated like an
        // expired one.
        if (link_.poll_reply()) {
            const QString version = boot_frame::version_of_reply(link_.reply());
            // A reply without a readable version still counts as connected; only the version
            // signal is left out.
            if (!version.isEmpty())
                emit version_changed(version);
            begin_erasing();
        } else if (!link_.transaction_pending() || link_.transaction_expired()) {
            if (attempt_ < run_timing::connect_attempts)
                begin_connect_attempt();
            else
                end_boot_mode(false);
        }
        return;
    case State::Erasing:
        if (link_.poll_reply()) {
            ++pages_erased_;
            // page_ is the page whose reply has just come. Unlike connecting, a missing erase or
            // program reply is not retried but fails the run.
            if (page_ < layout_.last_sent_page) {
                if (!send_erase(++page_))
                    end_boot_mode(false);
            } else {
                begin_programming();
            }
        } else if (!link_.transaction_pending() || link_.transaction_expired()) {
            end_boot_mode(false);
        }
        return;
    case State::Programming:
        if (link_.poll_reply()) {
            // Counts pages the device has answered for, so a file with gaps ends with fewer pages
            // programmed than erased.
            ++pages_programmed_;
            if (!send_next_program_page())
                end_boot_mode(false);
        } else if (!link_.transaction_pending() || link_.transaction_expired()) {
            end_boot_mode(false);
        }
        return;
    case State::ReturnWait: {
        list_devices_when_due();
        const bool back =
            image_.kind == PageFileKind::Vq2 ? detection_.td_spindle_found : detection_.tt_sensor_found;
        // The time-out also ends as Succeeded, since the flash was already programmed before this
        // wait; `true` asks for the program to close.
        if (back || elapsed() > run_timing::return_wait_ms) {
            link_.close();
            complete(RunOutcome::Succeeded, true);
        }
        return;
    }
    }
}
