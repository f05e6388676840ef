#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <functional>

class BootClock;

// The serial line to a boot device (or through a TD spindle): opening at
// 115200 8N1 without handshake, raw sends, the receive accumulator and the
// request-and-reply transaction. Replies are awaited without blocking: the
// owner pumps received bytes in and polls for the reply and the time-out.
class BootLink : public QObject {
    Q_OBJECT
public:
    static constexpr int reply_timeout_ms = 1000;
    static constexpr int baud_rate = 115200;

    explicit BootLink(const BootClock &clock, QObject *parent = nullptr);
    ~BootLink() override;

    // Log lines go here; `always` marks a line written also without "-d".
    std::function<void(const QString &line, bool always)> log;

    bool try_open(const QString &path); // one attempt; logs only on success
    void log_open_failed(const QString &path);
    void close();
    bool is_open() const { return port_.isOpen(); }
    QString path() const { return path_; }

    // Writes bytes as they are; true when every byte was queued.
    bool send_raw(const QByteArray &bytes);
    // Bytes handed to the line since the last reset (for the line-time figure).
    qint64 bytes_sent() const { return bytes_sent_; }
    void reset_bytes_sent() { bytes_sent_ = 0; }

    // The receive pump: appends what has arrived (NUL bytes as blanks); with
    // no port open it keeps the accumulator empty.
    void pump();
    const QByteArray &inbuffer() const { return inbuffer_; }

    // Starts a transaction: empties the accumulator, purges the port, sends
    // the framed command. False at once when no port is open.
    bool begin_transaction(char delimiter, const QByteArray &command);
    // After a pump: true once a complete reply has been cut out.
    bool poll_reply();
    bool transaction_expired() const;
    bool transaction_pending() const { return pending_; }
    const QByteArray &reply() const { return inbuffer_; }

signals:
    // Bytes have arrived; the owner pumps them in without waiting for a tick.
    void bytes_arrived();
    // The line broke (device gone); the port has been closed.
    void line_lost();

private:
    void on_error(QSerialPort::SerialPortError error);
    void write_log(const QString &line, bool always = false);

    const BootClock &clock_;
    QSerialPort port_;
    QString path_;
    QByteArray inbuffer_;
    bool pending_ = false;
    char delimiter_ = 0x11;
    int64_t sent_at_ = 0;
    qint64 bytes_sent_ = 0;
};
