/*
 * Answers UDP discovery requests as a networked sensor would. Each pending datagram goes through
 * parse_discovery_request, and one that parses is answered with discovery_reply at the address and
 * port it names, not at its sender's. The reply is built from the responder's public fields as
 * they stand at that moment, so set them before requests can arrive.
 */
#include "sim_discovery.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace sensor_sim {

namespace {
QByteArray hex(quint32 value, int digits) { return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0'); }
QByteArray fixed(const QByteArray &text, int width) { return text.left(width).leftJustified(width, ' '); }
} // namespace

std::optional<DiscoveryRequest> parse_discovery_request(const QByteArray &datagram)
{
    // The size is tested first, so back() never runs on an empty datagram; 17 is 4 for the tag, 8
    // for the address, 4 for the port and 1 for LF.
    if (datagram.size() != 17 || !datagram.startsWith("vqTQ") || datagram.back() != '\n')
        return std::nullopt;
    bool address_ok = false, port_ok = false;
    const quint32 address = datagram.mid(4, 8).toUInt(&address_ok, 16);
    const uint port = datagram.mid(12, 4).toUInt(&port_ok, 16);
    // Port 0 cannot be replied to. Four hex digits reach 65535 at most, so the cast below loses
    // nothing: "2711" gives 10001.
    if (!address_ok || !port_ok || port == 0)
        return std::nullopt;
    return DiscoveryRequest{QHostAddress(address), quint16(port)};
}

QByteArray discovery_reply(const QHostAddress &address, quint16 command_port, const QByteArray &type,
                           const QByteArray &serial)
{
    return "vqTA" + hex(address.toIPv4Address(), 8) + hex(command_port, 4) + fixed(type, 16) + fixed(serial, 12);
}

DiscoveryResponder::DiscoveryResponder(QObject *parent) : QObject(parent) {}

bool DiscoveryResponder::start(const QHostAddress &listen, quint16 port, QString *error)
{
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(listen, port)) {
        if (error)
            *error = QStringLiteral("cannot bind the discovery port %1: %2").arg(port).arg(socket_->errorString());
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &DiscoveryResponder::on_readable);
    return true;
}

quint16 DiscoveryResponder::port() const { return socket_ ? socket_->localPort() : 0; }

void DiscoveryResponder::on_readable()
{
    // Drains the queue, since readyRead is not emitted again while datagrams are left unread.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const std::optional<DiscoveryRequest> request = parse_discovery_request(datagram.data());
        if (!request)
            continue;
        ++requests_;
        socket_->writeDatagram(discovery_reply(claimed, command_port, type, serial), request->station,
                               request->reply_port);
    }
}

} // namespace sensor_sim
