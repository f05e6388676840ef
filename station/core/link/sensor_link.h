#pragma once

#include "core/platform/clock.h"
#include "core/link/firmware_identity.h"
#include "core/link/input_splitter.h"
#include "core/link/link_events.h"
#include "core/link/transmitter.h"
#include "core/settings/connect_type.h"
#include "core/link/param_tables.h"

#include <QByteArray>
#include <QString>
#include <vector>

class ByteTransport;

// The station's side of the sensor protocol, without windows or sockets:
// the command ring and transmitter, the input splitter's dispatch, the
// answer decoding, the parameter tables, the connect and identification
// sequence and the periodic poll. The owner feeds received bytes through
// `parse_buffer`, and calls `poll_step` and `transmit_step` once per tick
// while a sensor is connected.
class SensorLink : public FrameSink {
public:
    explicit SensorLink(const Clock &clock = steady_clock());

    void set_clock(const Clock &clock) { transmitter.set_clock(clock); }
    // The command channel (serial line or TCP); may be null while disconnected.
    void set_transport(ByteTransport *transport) { transport_ = transport; }
    ByteTransport *transport() const { return transport_; }

    // Connection settings the sequence needs (copied in at connect).
    ConnectType connect_type = ConnectType::usb;
    int connect_graph_port = 9000;
    int connect_results_port = 9001;

    LinkEvents events;

    // --- connection lifecycle ---
    // Before the transport opens: both tables reset, ring emptied, the store
    // requests and the "sent" halves of zero and reset cleared.
    void begin_connect();
    // The transport is open: the transmitter starts with a fresh command and
    // the poll runs the connect sequence first.
    void link_up();
    // Disconnect: the transmitter stops, the store requests are dropped, the
    // sensor's identity is forgotten and every wait for the sequence ends.
    void link_down();
    // Firmware version and serial number of the last sensor.
    void clear_identification();
    bool sequence_running() const { return get_params_request; }

    // --- receive side ---
    // Splits the buffer in place (see split_buffer); returns bytes dropped
    // for the buffer limit.
    qsizetype parse_buffer(QByteArray &buffer) { return split_buffer(buffer, *this); }
    void parse_stx_dataset(QByteArrayView frame);
    void parse_disp_dataset(QByteArrayView frame);
    void parse_param_cmd(QByteArrayView frame);
    void parse_calib_param_cmd(QByteArrayView frame);

    // --- per tick ---
    enum class PollOutcome { Nothing, Queued, SequenceStep, SequenceFinished, LinkLost };
    // The poll step: one step of the connect sequence while it runs,
    // otherwise at most one command in the order of priority.
    PollOutcome poll_step();
    Transmitter::Outcome transmit_step() { return transmitter.step(transport_, connect_type == ConnectType::lan); }
    void add_cmd(QByteArrayView command_text) { transmitter.add_cmd(command_text); }
    // Drops what the serial driver still holds.
    void flushcomm();

    // One step of the connect and identification sequence; false once it
    // has finished.
    bool get_params();

    // --- state ---
    Transmitter transmitter;
    ParamTable params{};
    ParamTable calib_params{};

    FirmwareIdentity firmware;
    QString serial_number;  // from the "SG" answer
    bool sg_received = false;

    // Requests the poll serves and the acknowledgement "A" settles.
    bool zero_request = false;
    bool zero_request_sent = false;
    bool reset_request = false;
    bool reset_request_sent = false;
    bool param_save_request = false;
    bool param_save_request_processed = false;
    bool calib_param_save_request = false;
    bool calib_param_save_request_processed = false;
    bool error_clear_request = false;
    bool set_io_request = false;
    int32_t digital_in = 0;         // inputs the sensor last confirmed
    int32_t digital_in_changed = 0; // inputs wanted
    // The operator switches one wanted input (the digital I/O window).
    void toggle_digital_input(int bit) { digital_in_changed ^= 1 << bit; }
    bool transmit_digital_in = true;

    // Connect sequence.
    bool get_params_request = false;
    int get_params_status = 0;
    std::vector<QByteArray> get_params_sta; // the single reads, in order
    int get_params_i = 0;                   // 1-based index of the next read
    int get_params_set_count() const { return int(get_params_sta.size()); }
    // The sequence gave the sensor up (it never reported a firmware version).
    bool sequence_gave_up = false;

    // FrameSink
    void answer_frame(QByteArrayView frame) override;
    void display_frame(QByteArrayView frame) override;
    void graph_sample_end() override;
    void graph_sample_frame(QByteArrayView frame) override;
    void result_frame(QByteArrayView frame) override;

    // Version rounds the sequence tries before it gives the sensor up: "WG"
    // answered without a version counts like a "WG" given up; "VG" follows
    // the transmitter's limit for any other command.
    static constexpr int wg_rounds = Transmitter::wg_max_sends;
    static constexpr int vg_rounds = Transmitter::max_sends;

private:
    void acknowledge();
    void tell_damaged_list(char table, int damaged_groups);
    bool queue_first_pending_upload();
    void build_read_list();

    ByteTransport *transport_ = nullptr;
    int wg_rounds_done_ = 0;
    int vg_rounds_done_ = 0;
};
