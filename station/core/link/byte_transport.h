#pragma once

#include <QByteArray>

// The one job of a sensor transport (serial line, TCP command connection):
// carry the station's outgoing frames. Received bytes do not pass through
// this interface: the owner of the transport (the station) appends them
// to its receive buffers (`inbuffer`, `graph_buffer`, `results_buffer`) and
// the tick splits them. Keeping the transport this small lets the link logic
// run against any byte pipe, including an in-process peer in tests.
class ByteTransport {
public:
    virtual ~ByteTransport() = default;

    // Writes the bytes as one piece. False when nothing could be written; the
    // transmitter does not report failed writes, its answer time-out covers them.
    virtual bool send(const QByteArray &bytes) = 0;

    virtual bool is_open() const = 0;

    virtual void close() = 0;

    // Drops whatever the driver still holds in its receive and transmit
    // queues (serial ports); other transports have nothing to purge.
    virtual void purge() {}
};
