/*
 * Runs the connect and identification sequence as a state machine that takes one step per poll.
 * Most commands have an "ask" state that queues them and a "wait" state that holds until the
 * transmitter reports its queue empty. The path leads from the firmware version over the two
 * parameter lists and the single reads they call for to the serial number. A false result ends the
 * sequence, and poll_step keeps that result in get_params_request.
 */
#include "core/link/sensor_link.h"

#include "core/link/byte_transport.h"
#include "core/link/frames.h"

// States of the connect and identification sequence.
namespace {
// link_up starts the sequence by setting the status to 0, so the first state must keep that value.
enum : int {
    show_progress = 0,
    stream_setup = 2,
    ask_wg = 3,
    wait_wg = 4,
    ask_vg = 5,
    wait_vg = 6,
    wait_version = 7,
    ask_param_list = 10,
    wait_param_list = 15,
    ask_calib_list = 20,
    wait_calib_list = 25,
    plan_reads = 30,
    next_read = 35,
    wait_read = 40,
    ask_serial = 50,
    wait_serial = 55,
    finish = 60,
};
} // namespace

void SensorLink::build_read_list()
{
    // Reads alternate by number (PG0000, CG0000, PG0001, ...), each only where
    // implemented; 255 is the list itself and never read singly.
    get_params_sta.clear();
    // If number 0 is implemented in both tables and number 1 only in the calibration, the list is
    // PG0000, CG0000, CG0001. The event goes out for unimplemented numbers too.
    for (int i = 0; i < param_list_number; ++i) {
        for (auto [table, letter] : {std::pair{&params, 'P'}, std::pair{&calib_params, 'C'}}) {
            const bool implemented = (*table)[size_t(i)].implemented;
            emit events.parameter_listed(letter, i, implemented);
            if (implemented)
                get_params_sta.push_back(param_read_command(letter, i));
        }
    }
}

bool SensorLink::get_params()
{
    // True once the last command was answered, or "WG" was given up, and the ring holds nothing
    // more.
    const bool idle = transmitter.transmit_queue_empty;
    switch (get_params_status) {
    case show_progress:
        emit events.sequence_started();
        wg_rounds_done_ = vg_rounds_done_ = 0;
        get_params_status = connect_type == ConnectType::lan ? stream_setup : ask_wg;
        break;
    case stream_setup:
        // Tells a LAN sensor where to stream; no checksum, no answer awaited.
        if (transport_)
            transport_->send(stream_setup_frame(connect_graph_port, connect_results_port));
        // A version left from before would pass the check in wait_wg even if this sensor told
        // none.
        firmware = FirmwareIdentity{};
        get_params_status = ask_wg;
        break;
    case ask_wg:
        // The transmitter sets this flag but does not clear it; a failure left over would skip
        // straight to "VG".
        transmitter.wg_failed = false;
        add_cmd("WG");
        get_params_status = wait_wg;
        break;
    case wait_wg:
        if (!idle)
            break;
        // With wg_rounds at 3, answers without a version lead back to ask_wg after rounds 1 and 2
        // and on to ask_vg after round 3.
        ++wg_rounds_done_;
        if (transmitter.wg_failed)
            get_params_status = ask_vg;
        else if (firmware.firmware_version.isEmpty())
            // Answered without a version: ask again, but not forever.
            get_params_status = wg_rounds_done_ >= wg_rounds ? ask_vg : ask_wg;
        else
            get_params_status = wait_version;
        break;
    case ask_vg:
        add_cmd("VG");
        get_params_status = wait_vg;
        break;
    case wait_vg:
        if (!idle)
            break;
        if (!firmware.firmware_version.isEmpty()) {
            get_params_status = wait_version;
        } else if (++vg_rounds_done_ >= vg_rounds) {
            // A sensor that never tells its version is given up like one
            // that never answers.
            sequence_gave_up = true;
            // poll_step tests sequence_gave_up before the result, and so reports a lost link
            // instead of a finished sequence.
            return false;
        } else {
            get_params_status = ask_vg;
        }
        break;
    case wait_version:
        if (idle)
            get_params_status = ask_param_list;
        break;
    case ask_param_list:
        add_cmd("PG00FF");
        get_params_status = wait_param_list;
        break;
    case wait_param_list:
        if (idle)
            get_params_status = ask_calib_list;
        break;
    case ask_calib_list:
        add_cmd("CG00FF");
        get_params_status = wait_calib_list;
        break;
    case wait_calib_list:
        if (idle)
            get_params_status = plan_reads;
        break;
    case plan_reads:
        // Has to follow both list answers, since the implemented flags decide what is read.
        build_read_list();
        emit events.reads_planned(get_params_set_count());
        get_params_i = 1;
        get_params_status = next_read;
        break;
    case next_read:
        if (get_params_i <= get_params_set_count()) {
            // The index counts from 1: three reads use 1 to 3, and 4 moves on to the serial
            // number. An empty list goes there at once.
            add_cmd(get_params_sta[size_t(get_params_i - 1)]);
            get_params_status = wait_read;
        } else {
            get_params_status = ask_serial;
        }
        break;
    case wait_read:
        if (!idle)
            break;
        ++get_params_i;
        emit events.read_done();
        get_params_status = next_read;
        break;
    case ask_serial:
        if (!idle)
            break;
        add_cmd("SG");
        get_params_status = wait_serial;
        break;
    case wait_serial:
        if (idle)
            get_params_status = finish;
        break;
    case finish:
        emit events.sequence_finished();
        return false;
    default:
        // An unknown state cannot make progress; end rather than spin.
        return false;
    }
    return true;
}
