/*
 * Sends queued commands one at a time and matches each with the next answer. In step, the first
 * half sends when idle and the second half checks for an answer or a time-out; timer_status and
 * stxdataset_received carry the state between ticks. The error count decides whether the next send
 * is a new command or a repeat.
 */
#include "core/link/transmitter.h"

#include "core/link/byte_transport.h"
#include "core/link/frames.h"

QString link_state_text(LinkState state)
{
    switch (state) {
    case LinkState::Polling:
        return QStringLiteral(" ");
    case LinkState::Busy:
        return QStringLiteral(">");
    case LinkState::Retry:
        return QStringLiteral("E");
    case LinkState::Off:
        break;
    }
    return {};
}

void Transmitter::add_cmd(QByteArrayView command_text)
{
    // A refused command leaves the panel and the queue flag as they were.
    if (!ring.put(command_frame(command_text)))
        return;
    link_state = command_text == QByteArrayView("RR") ? LinkState::Polling : LinkState::Busy;
    transmit_queue_empty = false;
}

bool Transmitter::last_out_is_wg() const
{
    // The command letters follow one leading frame byte.
    return last_out_cmd.size() >= 3 && last_out_cmd[1] == 'W' && last_out_cmd[2] == 'G';
}

Transmitter::Outcome Transmitter::step(ByteTransport *transport, bool lan)
{
    Outcome outcome = Outcome::Nothing;
    if (timer_status == 0 && stxdataset_received) {
        // A count above 0 means the last command timed out, so it is kept and sent again.
        if (last_out_error_count == 0)
            last_out_cmd = get_cmd();
        // The third time-out of "WG" brings the count to 3, and the next command takes its place;
        // it may be empty, and then nothing is sent.
        if (last_out_error_count >= wg_max_sends && last_out_is_wg()) {
            // A sensor without "WG" is asked "VG" by the connect sequence.
            wg_failed = true;
            last_out_cmd = get_cmd();
            last_out_error_count = 0;
            transmit_queue_empty = true;
        }
        if (last_out_error_count >= max_sends)
            return Outcome::LinkLost;
        if (!disp_command.isEmpty()) {
            // A serial sensor has no use for the display frame; it is dropped unsent.
            if (lan && transport)
                transport->send(disp_command);
            disp_command.clear();
        }
        if (!last_out_cmd.isEmpty()) {
            stxdataset_received = false;
            if (transport)
                transport->send(last_out_cmd);
            last_out_time = clock_->now_ms();
            timer_status = 10;
            outcome = Outcome::Sent;
        }
    }
    if (timer_status == 10) {
        if (stxdataset_received) {
            timer_status = 0;
            last_out_error_count = 0;
            // Commands still in the ring keep the flag false, so the poll holds back until all are
            // answered.
            if (ring.empty())
                transmit_queue_empty = true;
            outcome = Outcome::Answered;
        } else if (clock_->now_ms() - last_out_time > answer_timeout_ms) {
            // Ends the wait without an answer, so that the next tick may send again. A wait of
            // exactly 1000 ms goes on; 1001 ms times out.
            stxdataset_received = true;
            ++last_out_error_count;
            link_state = LinkState::Retry;
            timer_status = 0;
            outcome = Outcome::TimedOut;
        }
    }
    return outcome;
}

void Transmitter::reset_for_connect()
{
    ring.reset();
    timer_status = 0;
    stxdataset_received = true;
    last_out_error_count = 0;
    last_out_cmd.clear();
}

void Transmitter::stop()
{
    transmit_queue_empty = true;
    link_state = LinkState::Off;
}
