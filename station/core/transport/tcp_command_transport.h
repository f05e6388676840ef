#pragma once

#include "core/link/byte_transport.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

// The command connection to a LAN sensor. Received bytes are not pushed
// anywhere: each arrival posts one window message to the receiver (the
// station), whose handler takes everything the socket holds and appends it to
// the command receive buffer; the tick splits it like serial input.
class TcpCommandTransport : public QObject, public ByteTransport {
    Q_OBJECT
public:
    static constexpr int connect_limit_ms = 5000;

    explicit TcpCommandTransport(QObject *parent = nullptr);
    ~TcpCommandTransport() override;

    // Posts `message` (wparam: the socket's descriptor, lparam: 1 = read) to
    // `receiver` when bytes arrive.
    void deliver_to(QObject *receiver, int message);

    // Connects within the limit while the event loop keeps running (ticks,
    // operator input), so a sensor that does not answer cannot freeze the
    // station. False on refusal, error or time-out; see error_text().
    // `abandoned`, when given, ends the wait early (the station is closing).
    bool connect_to(const QHostAddress &address, quint16 port, int limit_ms = connect_limit_ms,
                    const std::function<bool()> &abandoned = {});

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
};
