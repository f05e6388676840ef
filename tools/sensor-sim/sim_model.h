#pragma once

#include "sim_frames.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>
#include <optional>

namespace sensor_sim {

struct SimParam {
    bool implemented = false;
    int32_t value = 0;
    int32_t min = 0;
    int32_t max = 65535;
    QByteArray text; // numbers 0xF0..0xFE: 16 characters on the wire
};
using ParamTable = std::array<SimParam, 256>;

// Cuts the station's byte stream into the frames the sensor understands:
// STX..ETX commands, SOH..EOT stream set-up, ENQ..BEL display messages.
// A start byte restarts the frame; bytes outside a frame are dropped.
class CommandSplitter {
public:
    QList<QByteArray> feed(const QByteArray &bytes);
    int dropped_bytes() const { return dropped_; }

private:
    QByteArray pending_;
    int dropped_ = 0;
};

// What the sensor does with one frame from the station.
struct Reaction {
    QByteArray answer;            // bytes to send back (empty: none)
    bool reset = false;           // "XX00": the sensor restarts
    bool counts_as_command = true; // false for display and set-up frames
    std::optional<std::pair<int, int>> stream_ports; // "SP": graph and results UDP ports
};

// The sensor's state and its answers: identification, both parameter tables,
// live values, request commands. Pure: no I/O, no timing.
class SensorModel {
public:
    SensorModel();

    QByteArray serial = "SIM000000001"; // 12 characters in the SG answer
    QByteArray firmware = "V3.11.00";   // padded to 16 in the WG/VG answer
    ParamTable params{};
    ParamTable calib{};
    LiveValues live;
    int status_length = full_status_length;
    bool answer_wg = true;  // false: WG stays unanswered (VG still answered)
    bool verify_checksums = true;

    Reaction handle(const QByteArray &frame);

    int checksum_errors() const { return checksum_errors_; }
    QByteArray last_display_message() const { return last_display_; }
    // Restores the power-on state of the live values (after "XX00").
    void restart();

    // Fills both tables with a plausible torque sensor (angle encoder, text
    // identification); tests and scenarios override single entries.
    void load_default_tables();

private:
    QByteArray handle_command(const QByteArray &text);
    QByteArray table_get(const ParamTable &table, const char *letters, const QByteArray &number_text) const;
    QByteArray table_set(ParamTable &table, const QByteArray &args);

    int checksum_errors_ = 0;
    QByteArray last_display_;
};

} // namespace sensor_sim
