#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

// The tool controller's UDP input: a datagram socket bound to every local
// address on the configured port. Each datagram (up to 4097 bytes, taken up
// to its first NUL byte) comes out as `datagram_received`. When
// a controller address is configured, datagrams from any other sender are
// read and dropped, so no other host can put results into the grid.
class IvrelUdpInput : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 max_datagram = 4097;

    explicit IvrelUdpInput(QObject *parent = nullptr);
    ~IvrelUdpInput() override;

    // Binds to 0.0.0.0:`port`. False on failure, with the socket error code
    // in `error_code` (for "Socket error " + 8 hex digits).
    bool open(quint16 port, int *error_code = nullptr);
    void close();
    bool is_open() const { return socket_ != nullptr; }
    quint16 local_port() const;

    // Empty: take datagrams from any sender.
    void set_controller_address(const QString &address);
    const QHostAddress &controller_address() const { return controller_; }

    int datagrams_dropped = 0;

signals:
    void datagram_received(const QByteArray &datagram);

private:
    void read_pending();

    QUdpSocket *socket_ = nullptr;
    QHostAddress controller_;
    bool filter_ = false;
};

// "Socket error " + the error code as 8 upper-case hex digits.
QString socket_error_text(int error_code);
