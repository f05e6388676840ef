#pragma once

#include "core/link/byte_transport.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

// The sensor's USB virtual COM port: 115200 baud, 8 data bits, no parity,
// one stop bit, no flow control, binary. Reading never blocks: the tick takes
// what the driver holds. A port that reports a read or resource error (cable
// pulled, device gone) is closed at once and `lost` is emitted once, so a
// dead device cannot keep the event loop busy with error notifications.
class SerialTransport : public QObject, public ByteTransport {
    Q_OBJECT
public:
    // The station reads at most this much per tick.
    static constexpr qint64 max_read_per_tick = 32768;

    explicit SerialTransport(QObject *parent = nullptr);
    ~SerialTransport() override;

    // Opens `path` for reading and writing and applies the line settings.
    // False when the device cannot be opened.
    bool open(const QString &path);
    // Raises DTR. Pseudo-terminals and some adapters cannot: ignored.
    void raise_dtr();
    // What has arrived, at most `max` bytes; empty when nothing or closed.
    QByteArray read_pending(qint64 max = max_read_per_tick);
    // How much the next reads can take; 0 when closed.
    qint64 bytes_waiting() const;

    bool send(const QByteArray &bytes) override;
    bool is_open() const override;
    void close() override;
    void purge() override;

    QString path() const { return path_; }
    QString error_text() const { return error_text_; }

signals:
    // The open port failed (read or resource error); it is closed already.
    void lost();

private:
    void on_error(QSerialPort::SerialPortError error);
    void apply_line_settings();

    QSerialPort port_;
    QString path_;
    QString error_text_;
    bool lost_reported_ = false;
};
