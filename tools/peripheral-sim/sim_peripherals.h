#pragma once

#include "peripheral_frames.h"
#include "pty_peer.h"

#include <QHostAddress>
#include <QObject>
#include <vector>

class QUdpSocket;

// A barcode scanner on a pseudo terminal: each scan is the code and its
// line end (CR, or CR LF for scanners set up that way).
class SimBarcodeScanner {
public:
    PtyPeer pty;
    QByteArray line_end = "\r";
    bool open() { return pty.open(); }
    bool scan(const QByteArray &code) { return pty.write(code + line_end); }
};

// The external angle encoder on a pseudo terminal. It collects what the
// station sends (the set-up frames) and streams position frames, optionally
// cut into chunks of `chunk_size` bytes, each written separately.
class SimAngleEncoder {
public:
    PtyPeer pty;
    bool open() { return pty.open(); }
    // The stream for the counts, whole frames back to back.
    static QByteArray frames_for(const std::vector<int> &counts);
    bool send_counts(const std::vector<int> &counts) { return pty.write(frames_for(counts)); }
};

// The tool controller: telegrams over a pseudo terminal or as UDP
// datagrams to the station's input port, from a chosen local address (so
// tests can play a foreign sender on 127.0.0.2).
class SimToolController {
public:
    ~SimToolController();
    PtyPeer pty;
    bool open_com() { return pty.open(); }
    bool send_com(const QByteArray &bytes) { return pty.write(bytes); }
    bool send_udp(const QByteArray &datagram, quint16 station_port,
                  const QHostAddress &from = QHostAddress::LocalHost);

private:
    QUdpSocket *udp_ = nullptr;
    QHostAddress udp_from_;
};
