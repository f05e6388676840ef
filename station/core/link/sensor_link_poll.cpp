#include "core/link/sensor_link.h"

#include "core/link/frames.h"

namespace {
// A text entry is sent as 16 characters: the entry itself is padded first, so
// that after the upload it equals what the sensor holds (a longer text keeps
// its length and only its first 16 characters go out).
void pad_text16(Param_t &p)
{
    if (p.text.size() < 16)
        p.text = p.text.leftJustified(16, ' ');
}
} // namespace

bool SensorLink::queue_first_pending_upload()
{
    // Parameter before calibration parameter of the same number, numbers
    // upwards, every numeric entry before the texts.
    for (int i = 0; i < first_text_param; ++i) {
        for (auto [table, letter] : {std::pair{&params, 'P'}, std::pair{&calib_params, 'C'}}) {
            Param_t &p = (*table)[size_t(i)];
            if (p.Value != p.original_value) {
                add_cmd(param_write_command(letter, i, p.Value));
                p.original_value = p.Value;
                return true;
            }
        }
    }
    for (int i = first_text_param; i <= last_text_param; ++i) {
        for (auto [table, letter] : {std::pair{&params, 'P'}, std::pair{&calib_params, 'C'}}) {
            Param_t &p = (*table)[size_t(i)];
            if (p.text != p.original_text) {
                pad_text16(p);
                add_cmd(param_text_write_command(letter, i, p.text));
                p.original_text = p.text;
                return true;
            }
        }
    }
    return false;
}

SensorLink::PollOutcome SensorLink::poll_step()
{
    if (get_params_request) {
        get_params_request = get_params();
        if (sequence_gave_up)
            return PollOutcome::LinkLost;
        return get_params_request ? PollOutcome::SequenceStep : PollOutcome::SequenceFinished;
    }
    if (!transmitter.transmit_queue_empty)
        return PollOutcome::Nothing;
    // The value counts as known to the sensor when it is queued, and each
    // request flag stays set until the acknowledgement clears it.
    if (queue_first_pending_upload())
        return PollOutcome::Queued;
    if (error_clear_request) {
        add_cmd("EC");
    } else if (param_save_request) {
        add_cmd("PW");
        param_save_request_processed = true;
    } else if (calib_param_save_request) {
        add_cmd("CW");
        calib_param_save_request_processed = true;
    } else if (reset_request) {
        add_cmd("RC");
        reset_request_sent = true;
    } else if (zero_request) {
        add_cmd("RO");
        zero_request_sent = true;
    } else if (transmit_digital_in && digital_in != digital_in_changed) {
        set_io_request = true;
        add_cmd("IS" + hex_digits(uint32_t(digital_in_changed), 4));
    } else {
        add_cmd("RR");
    }
    return PollOutcome::Queued;
}
