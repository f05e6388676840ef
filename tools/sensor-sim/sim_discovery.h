#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <optional>

class QUdpSocket;

namespace sensor_sim {

// The station's discovery request: "vqTQ", its address as 8 hex digits, the
// reply port as 4 hex digits, LF. Nothing when the datagram is not one.
struct DiscoveryRequest {
    QHostAddress station;
    quint16 reply_port = 0;
};
std::optional<DiscoveryRequest> parse_discovery_request(const QByteArray &datagram);

// The sensor's answer: "vqTA", its address (8 hex digits), its TCP command
// port (4 hex digits), the type (16 characters) and the serial number (12),
// both padded with blanks or cut.
QByteArray discovery_reply(const QHostAddress &address, quint16 command_port, const QByteArray &type,
                           const QByteArray &serial);

// Answers discovery requests on a UDP port like a sensor on the network:
// the reply goes to the address and port the request names.
class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryResponder(QObject *parent = nullptr);

    // `claimed` is the address the replies give (a real sensor gives its own).
    bool start(const QHostAddress &listen, quint16 port, QString *error);
    quint16 port() const;

    QHostAddress claimed;
    quint16 command_port = 0;
    QByteArray type;
    QByteArray serial;
    int requests() const { return requests_; }

private:
    void on_readable();
    QUdpSocket *socket_ = nullptr;
    int requests_ = 0;
};

} // namespace sensor_sim
