#include "core/transport/tcp_command_transport.h"

#include "core/platform/pumped_wait.h"
#include "core/platform/window_messages.h"

#include <QCoreApplication>

#include <utility>

TcpCommandTransport::TcpCommandTransport(QObject *parent) : QObject(parent)
{
    connect(&socket_, &QTcpSocket::readyRead, this, &TcpCommandTransport::on_ready_read);
}

TcpCommandTransport::~TcpCommandTransport() { close(); }

void TcpCommandTransport::deliver_to(QObject *receiver, int message)
{
    receiver_ = receiver;
    message_ = message;
}

bool TcpCommandTransport::connect_to(const QHostAddress &address, quint16 port, int limit_ms,
                                     const std::function<bool()> &abandoned)
{
    close();
    error_text_.clear();
    bool failed = false;
    const auto on_error = connect(&socket_, &QAbstractSocket::errorOccurred, this, [&failed] { failed = true; });
    socket_.connectToHost(address, port);
    const bool connected = pumped_wait(
        PumpedWait{std::chrono::milliseconds(1), std::chrono::milliseconds(limit_ms)},
        [this, &failed, &abandoned] {
            return failed || socket_.state() == QAbstractSocket::ConnectedState || (abandoned && abandoned());
        });
    disconnect(on_error);
    if (!connected || socket_.state() != QAbstractSocket::ConnectedState) {
        error_text_ = failed      ? socket_.errorString()
                      : connected ? QStringLiteral("connect abandoned")
                                  : QStringLiteral("connect timed out");
        socket_.abort();
        return false;
    }
    // Commands are a few bytes each and wait for their answer: do not let
    // the stack hold them back to fill a segment.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void TcpCommandTransport::on_ready_read()
{
    received_ += socket_.readAll();
    if (received_.isEmpty() || read_posted_ || !receiver_)
        return;
    read_posted_ = true;
    QCoreApplication::postEvent(receiver_, new WindowMessageEvent(message_, descriptor(), socket_read_event));
}

QByteArray TcpCommandTransport::take_received()
{
    read_posted_ = false;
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
    read_posted_ = false;
    received_.clear();
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.abort();
}

qintptr TcpCommandTransport::descriptor() const { return socket_.socketDescriptor(); }
