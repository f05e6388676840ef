/*
 * Gathers the payloads of one sensor's datagrams and announces them with a window message. After
 * open has bound the socket, on_ready_read filters by sender and appends to received_;
 * take_datagrams empties that and allows the next message. The sensor address must be set before
 * data arrives, because datagrams from other senders are discarded.
 */
#include "core/transport/udp_stream.h"

#include "core/platform/window_messages.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QVariant>

#include <utility>

UdpStream::UdpStream(QObject *parent) : QObject(parent)
{
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpStream::on_ready_read);
}

UdpStream::~UdpStream() { close(); }

void UdpStream::deliver_to(QObject *receiver, int message)
{
    receiver_ = receiver;
    message_ = message;
}

bool UdpStream::open(quint16 port, int receive_buffer_bytes)
{
    close();
    bind_error_.clear();
    buffer_error_.clear();
    dropped_ = 0;
    if (!socket_.bind(QHostAddress::AnyIPv4, port)) {
        // The unsigned cast keeps the code at eight digits: 8 gives 00000008, and -1 gives
        // FFFFFFFF.
        bind_error_ = QStringLiteral("Socket error ") +
                      QString::number(uint32_t(socket_.error()), 16).toUpper().rightJustified(8, QLatin1Char('0'));
        return false;
    }
    if (receive_buffer_bytes > 0) {
        socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receive_buffer_bytes);
        if (!socket_.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).isValid())
            buffer_error_ = QStringLiteral("Socket error ") + QString::number(int(socket_.error()));
    }
    return true;
}

void UdpStream::close()
{
    read_posted_ = false;
    received_.clear();
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.abort();
}

void UdpStream::on_ready_read()
{
    // Datagrams are read here, in the socket's own notification, as the
    // socket expects; the window message then hands them to the buffer.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram(-1); // whole, any length
        // Ends the loop on a failed read; payloads gathered so far are still announced below.
        if (!d.isValid())
            break;
        // The conversion lets an IPv4 sender reported in IPv6-mapped form match.
        if (!d.senderAddress().isEqual(sensor_, QHostAddress::ConvertV4MappedToIPv4)) {
            ++dropped_;
            continue;
        }
        // Payloads are joined without a separator, so the taker cannot see where one datagram
        // ended.
        received_ += d.data();
    }
    if (received_.isEmpty() || read_posted_ || !receiver_)
        return;
    read_posted_ = true;
    QCoreApplication::postEvent(receiver_, new WindowMessageEvent(message_, descriptor(), socket_read_event));
}

QByteArray UdpStream::take_datagrams()
{
    read_posted_ = false;
    return std::exchange(received_, QByteArray());
}
