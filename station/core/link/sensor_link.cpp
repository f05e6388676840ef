/*
 * Routes each frame from the input splitter by its first letters into the link's state, and tells
 * the owner of it through events. Answer frames fill the identity and the parameter tables or
 * settle requests, and then release the transmitter; display frames set request flags or raise
 * events. The request flags are shared with the poll: it queues a command for a flag, and the
 * acknowledgement handled here clears the flag. On connecting, begin_connect comes before link_up,
 * because it empties the ring and tables that the connect sequence then fills.
 */
#include "core/link/sensor_link.h"

#include "core/link/byte_transport.h"
#include "core/link/frames.h"
#include "core/link/param_answers.h"
#include "core/platform/windows1252.h"

namespace {
// Positions `from` (0-based) up to `count` bytes, fewer when the frame is shorter.
QByteArrayView field(QByteArrayView frame, qsizetype from, qsizetype count)
{
    // sliced needs a range inside the frame, so a start at or past the end gives an empty view.
    // With 10 bytes, from 3 and count 12, the length becomes min(12, 7) = 7.
    if (from >= frame.size())
        return {};
    return frame.sliced(from, std::min(count, frame.size() - from));
}
} // namespace

SensorLink::SensorLink(const Clock &clock) : transmitter(clock) {}

void SensorLink::begin_connect()
{
    // Only the "sent" halves are cleared here. A zero or reset still requested stays so, and the
    // poll sends it once the sequence is over.
    zero_request_sent = false;
    reset_request_sent = false;
    reset_for_connect(params);
    reset_for_connect(calib_params);
    transmitter.reset_for_connect();
    param_save_request = param_save_request_processed = false;
    calib_param_save_request = calib_param_save_request_processed = false;
    sg_received = false;
}

void SensorLink::link_up()
{
    // With a count of 0 the transmitter takes its next command from the ring; any other count
    // would make it resend the last one.
    transmitter.last_out_error_count = 0;
    get_params_status = 0;
    get_params_request = true;
    sequence_gave_up = false;
}

void SensorLink::link_down()
{
    transmitter.stop();
    param_save_request = false;
    calib_param_save_request = false;
    // The sequence cannot go on without a sensor; whoever waits for it to
    // finish must see the wait end (and then find the link down).
    get_params_request = false;
    clear_identification();
}

void SensorLink::clear_identification()
{
    firmware = FirmwareIdentity{};
    serial_number.clear();
    sg_received = false;
}

void SensorLink::flushcomm()
{
    if (transport_ && transport_->is_open())
        transport_->purge();
}

// --- receive side ---

void SensorLink::answer_frame(QByteArrayView frame)
{
    // The contents are stored before the wait ends, so whoever then finds the queue empty also
    // finds the answer's values in place.
    parse_stx_dataset(frame);
    // Every answer frame ends the transmitter's wait, solicited or not.
    transmitter.answer_received();
}

void SensorLink::display_frame(QByteArrayView frame) { parse_disp_dataset(frame); }

void SensorLink::graph_sample_end() { emit events.graph_sample_end(); }

void SensorLink::graph_sample_frame(QByteArrayView frame) { emit events.graph_sample(frame); }

void SensorLink::result_frame(QByteArrayView frame)
{
    emit events.result_dataset(frame);
}

void SensorLink::acknowledge()
{
    // The acknowledgement names no command: every request whose command went
    // out is settled by it.
    if (zero_request_sent) {
        zero_request = false;
        zero_request_sent = false;
    }
    if (reset_request_sent) {
        flushcomm();
        reset_request = false;
        reset_request_sent = false;
        emit events.reset_acknowledged();
    }
    // Both flags must be set. A store requested while another command is in flight is not yet
    // processed, and it must outlive that command's acknowledgement.
    if (param_save_request && param_save_request_processed)
        param_save_request = param_save_request_processed = false;
    if (calib_param_save_request && calib_param_save_request_processed)
        calib_param_save_request = calib_param_save_request_processed = false;
    error_clear_request = false;
    if (set_io_request) {
        // Once digital_in equals the wanted inputs, the poll sees no difference and stops queueing
        // "IS".
        set_io_request = false;
        digital_in = digital_in_changed;
    }
}

void SensorLink::parse_stx_dataset(QByteArrayView frame)
{
    if (frame.size() < 2 || frame[0] != frame_byte::STX)
        return;
    const char letter = frame[1];
    // A frame of two bytes is valid, as for "A"; its absent third byte reads as NUL and so never
    // matches 'G'.
    const char second = frame.size() > 2 ? frame[2] : '\0';
    switch (letter) {
    case 'A':
        acknowledge();
        break;
    case 'S':
        if (second == 'G') {
            serial_number = from_windows1252(field(frame, 3, 12));
            sg_received = true;
            emit events.serial_number(serial_number);
        }
        break;
    case 'P':
        if (second == 'G')
            parse_param_cmd(frame);
        break;
    case 'C':
        if (second == 'G')
            parse_calib_param_cmd(frame);
        break;
    case 'V':
    case 'W':
        // Both version commands end here. The connect sequence looks at firmware_version to learn
        // whether an answer really carried a version.
        firmware = decode_firmware_version(from_windows1252(field(frame, 3, 16)));
        emit events.firmware(firmware);
        break;
    case 'R':
        emit events.status_record(frame);
        break;
    default:
        break;
    }
}

void SensorLink::parse_param_cmd(QByteArrayView frame)
{
    tell_damaged_list('P', parse_param_answer(params, frame).damaged_groups);
}

void SensorLink::parse_calib_param_cmd(QByteArrayView frame)
{
    tell_damaged_list('C', parse_param_answer(calib_params, frame).damaged_groups);
}

// The list is asked once per connect and not again: the entries a damaged
// answer lost stay unread, and the operator must hear of it.
void SensorLink::tell_damaged_list(char table, int damaged_groups)
{
    if (damaged_groups > 0)
        emit events.list_damaged(table, damaged_groups);
}

void SensorLink::parse_disp_dataset(QByteArrayView frame)
{
    if (frame.size() < 2 || frame[0] != frame_byte::ENQ)
        return;
    switch (frame[1]) {
    case 'C':
        emit events.close_message_box();
        break;
    case 'Z':
        // Only the request is noted. The poll sends "RO" or "RC" later, when the queue is empty
        // and nothing of higher priority waits; any other third byte is ignored.
        if (frame.size() > 2 && frame[2] == '0')
            zero_request = true;
        else if (frame.size() > 2 && frame[2] == '1')
            reset_request = true;
        break;
    case 'S': {
        // The size check above makes this slice valid, though it may be empty. BEL has to go first
        // because the line ends stand before it: "123", CR, LF, BEL becomes "123".
        QByteArrayView text = frame.sliced(2);
        if (text.endsWith(frame_byte::BEL))
            text.chop(1);
        while (text.endsWith('\r') || text.endsWith('\n'))
            text.chop(1);
        emit events.scanned_code(from_windows1252(text));
        break;
    }
    default:
        break;
    }
}
