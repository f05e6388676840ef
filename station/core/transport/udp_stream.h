#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QUdpSocket>

// One of the two UDP streams a LAN sensor sends on (curve samples, results).
// Bound to every local IPv4 address on the configured port; takes datagrams
// only when they come from the sensor's address, so another device on the
// network cannot feed frames into the station. Datagrams are taken whole,
// whatever their length or content.
class UdpStream : public QObject {
    Q_OBJECT
public:
    explicit UdpStream(QObject *parent = nullptr);
    ~UdpStream() override;

    void deliver_to(QObject *receiver, int message);
    void set_sensor_address(const QHostAddress &address) { sensor_ = address; }

    // Binds 0.0.0.0:`port`. A receive buffer size > 0 is asked of the stack
    // (the curve stream bursts); failing that is reported in `buffer_error`
    // and the stream still opens. False when the bind fails.
    bool open(quint16 port, int receive_buffer_bytes = 0);
    bool is_open() const { return socket_.state() == QAbstractSocket::BoundState; }
    void close();

    // The payloads of every datagram from the sensor since the last call, in
    // arrival order; datagrams from other senders are read and dropped.
    QByteArray take_datagrams();
    int dropped_datagrams() const { return dropped_; }

    // "Socket error " + code, as the operator is told (bind: 8 upper-case
    // hex digits; receive buffer: decimal). Empty when there was none.
    QString bind_error() const { return bind_error_; }
    QString buffer_error() const { return buffer_error_; }
    qintptr descriptor() const { return socket_.socketDescriptor(); }
    quint16 local_port() const { return socket_.localPort(); }

private:
    void on_ready_read();

    QUdpSocket socket_;
    QHostAddress sensor_;
    QPointer<QObject> receiver_;
    int message_ = 0;
    bool read_posted_ = false;
    QByteArray received_; // payloads read, not yet taken
    int dropped_ = 0;
    QString bind_error_;
    QString buffer_error_;
};
