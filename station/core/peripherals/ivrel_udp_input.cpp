/*
 * Receives datagrams on one UDP port and passes on those that meet the size limit and the sender
 * filter. open binds the socket and connects readyRead to read_pending, which empties the queue
 * and emits datagram_received for each accepted datagram. The filter is kept apart from the
 * socket, so it survives close and a new open.
 */
#include "core/peripherals/ivrel_udp_input.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

IvrelUdpInput::IvrelUdpInput(QObject *parent) : QObject(parent) {}

IvrelUdpInput::~IvrelUdpInput() { close(); }

bool IvrelUdpInput::open(quint16 port, int *error_code)
{
    close();
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, port)) {
        if (error_code)
            *error_code = int(socket->error());
        delete socket;
        return false;
    }
    connect(socket, &QUdpSocket::readyRead, this, &IvrelUdpInput::read_pending);
    socket_ = socket;
    return true;
}

void IvrelUdpInput::close()
{
    if (!socket_)
        return;
    // Disconnected first so no further readyRead arrives here. deleteLater lets a
    // datagram_received slot call close while the socket is still in use up the call stack.
    socket_->disconnect(this);
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
}

quint16 IvrelUdpInput::local_port() const { return socket_ ? socket_->localPort() : 0; }

void IvrelUdpInput::set_controller_address(const QString &address)
{
    const QString text = address.trimmed();
    filter_ = !text.isEmpty();
    // A text that is no address filters everything: a typing error must not
    // open the input to every sender.
    controller_ = filter_ ? QHostAddress(text) : QHostAddress();
}

void IvrelUdpInput::read_pending()
{
    // socket_ is tested in each round because a slot may have closed the input.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const qint64 size = socket_->pendingDatagramSize();
        // Read even if it will be dropped: left in the queue, the datagram would keep this loop
        // running.
        const QNetworkDatagram d = socket_->receiveDatagram(max_datagram + 1);
        if (size > max_datagram) {
            // Longer than the receive buffer: the datagram is lost whole
            // rather than taken in part.
            ++datagrams_dropped;
            continue;
        }
        if (filter_ && !controller_.isEqual(d.senderAddress(), QHostAddress::TolerantConversion)) {
            ++datagrams_dropped;
            continue;
        }
        QByteArray bytes = d.data();
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
            bytes.truncate(nul);
        emit datagram_received(bytes);
    }
}

QString socket_error_text(int error_code)
{
    // The unsigned cast gives negative codes eight digits: -1 becomes FFFFFFFF, 8 becomes
    // 00000008.
    return QStringLiteral("Socket error ") +
           QString::number(quint32(error_code), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
