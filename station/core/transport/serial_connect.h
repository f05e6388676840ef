#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class SerialTransport;

// The two raw handshake frames of a serial connect; "00" stands where a
// queued command carries its checksum.
inline const QByteArray serial_probe_frame = QByteArrayLiteral("\x02SG00\x03");
inline const QByteArray serial_reset_frame = QByteArrayLiteral("\x02XX00\x03");

struct SerialConnectTimings {
    int probe_wait_ms = 1000;  // per probe, pumped
    int reset_settle_ms = 100; // after the reset frame, port still open
    int closed_ms = 900;       // port closed while the sensor restarts
    int reopen_limit_ms = 3000;
};

enum class SerialConnectResult {
    answered,     // a probe was answered; DTR raised
    reset,        // no answer: the sensor was reset and the port reopened
    not_possible, // the port did not reopen after the reset
};

// Opens the sensor's port and makes sure a sensor listens: up to two probes,
// each followed by a pumped wait (the tick reads and parses meanwhile, so the
// answer arrives through the normal input path and `answered` turns true);
// without an answer the reset frame, a pause with the port closed, and
// reopen attempts until the port opens or the limit passes. `arm` runs
// before every probe (clears the answer flag). The first open is not tested:
// a port that cannot be opened goes through the same reset steps.
// `abandoned`, when given, ends a probe's wait early (the station is closing):
// the result is then not_possible, without the reset.
SerialConnectResult connect_serial_sensor(SerialTransport &port, const QString &path, const std::function<void()> &arm,
                                          const std::function<bool()> &answered,
                                          const SerialConnectTimings &timings = {},
                                          const std::function<bool()> &abandoned = {});
