#pragma once

#include "core/link/byte_transport.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

// The command connection to a LAN sensor. Received bytes are not pushed
// anywhere: each arrival posts one window message to the receiver (the
// station), whose handler takes everything the socket holds and appends it to
// the command receive buffer; the tick splits it like serial input.
class TcpCommandTransport : public QObject, public ByteTransport {
    Q_OBJECT
public:
    explicit TcpCommandTransport(QObject *parent = nullptr);
    ~TcpCommandTransport() override;

    // Posts `message` (wparam: the socket's descriptor, lparam: 1 = read) to
    // `receiver` when bytes arrive.
    void deliver_to(QObject *receiver, int message);

    // Starts connecting and returns at once; the event loop carries the
    // connect on. The owner asks connect_progress() on its tick and gives
    // up at its own limit (give_up_connect), since the system would wait
    // minutes for a host that never answers.
    void begin_connect(const QHostAddress &address, quint16 port);
    enum class ConnectProgress { pending, connected, failed };
    // A failed connect leaves the socket closed and says why in error_text().
    ConnectProgress connect_progress();
    void give_up_connect();

    // Every byte the socket holds; NUL bytes are data like any other.
    QByteArray take_received();

    bool send(const QByteArray &bytes) override;
    bool is_open() const override;
    void close() override;

    QString error_text() const { return error_text_; }
    qintptr descriptor() const;

private:
    void on_ready_read();

    QTcpSocket socket_;
    QPointer<QObject> receiver_;
    int message_ = 0;
    bool read_posted_ = false;
    QByteArray received_; // read, not yet taken
    QString error_text_;
    bool connect_error_ = false; // the socket reported an error while connecting
};
