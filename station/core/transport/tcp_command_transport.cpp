/*
 * Carries commands over one TCP socket without blocking the caller. The owner calls begin_connect,
 * then polls connect_progress until it no longer answers pending, or ends the wait with
 * give_up_connect. Arriving bytes gather in received_ and one window message announces them;
 * take_received hands them over and lets the next arrival post again.
 */
#include "core/transport/tcp_command_transport.h"

#include "core/platform/window_messages.h"

#include <QCoreApplication>

#include <utility>

TcpCommandTransport::TcpCommandTransport(QObject *parent) : QObject(parent)
{
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpCommandTransport::on_ready_read);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, [this] {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            connect_error_ = true;
    });
}

TcpCommandTransport::~TcpCommandTransport() { close(); }

void TcpCommandTransport::deliver_to(QObject *receiver, int message)
{
    receiver_ = receiver;
    message_ = message;
}

void TcpCommandTransport::begin_connect(const QHostAddress &address, quint16 port)
{
    close();
    error_text_.clear();
    connect_error_ = false;
    socket_.connectToHost(address, port);
}

TcpCommandTransport::ConnectProgress TcpCommandTransport::connect_progress()
{
    if (socket_.state() == QAbstractSocket::ConnectedState) {
        // Commands are a few bytes each and wait for their answer: do not
        // let the stack hold them back to fill a segment.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return ConnectProgress::connected;
    }
    // An unconnected socket counts as failed even when no error was noted, so polling cannot stay
    // pending on a socket that has stopped trying.
    if (!connect_error_ && socket_.state() != QAbstractSocket::UnconnectedState)
        return ConnectProgress::pending;
    error_text_ = connect_error_ ? socket_.errorString() : QStringLiteral("connect failed");
    socket_.abort();
    return ConnectProgress::failed;
}

void TcpCommandTransport::give_up_connect()
{
    error_text_ = QStringLiteral("connect timed out");
    socket_.abort();
}

void TcpCommandTransport::on_ready_read()
{
    received_ += socket_.readAll();
    // While a message is outstanding, later bytes just join received_: three arrivals before the
    // handler runs cause one event.
    if (received_.isEmpty() || read_posted_ || !receiver_)
        return;
    read_posted_ = true;
    QCoreApplication::postEvent(receiver_, new WindowMessageEvent(message_, descriptor(), socket_read_event));
}

QByteArray TcpCommandTransport::take_received()
{
    read_posted_ = false;
    // Also picks up bytes that reached the socket after its last notification.
    received_ += socket_.readAll();
    return std::exchange(received_, QByteArray());
}

bool TcpCommandTransport::send(const QByteArray &bytes)
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        return false;
    if (socket_.write(bytes) != bytes.size())
        return false;
    socket_.flush();
    return true;
}

bool TcpCommandTransport::is_open() const { return socket_.state() == QAbstractSocket::ConnectedState; }

void TcpCommandTransport::close()
{
    // An event already posted is not withdrawn; its handler may then find nothing to take.
    read_posted_ = false;
    received_.clear();
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.abort();
}

qintptr TcpCommandTransport::descriptor() const { return socket_.socketDescriptor(); }
