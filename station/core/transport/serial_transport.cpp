#include "core/transport/serial_transport.h"

namespace {
// The sensor's driver queues 8192 bytes each way; a bound well above that
// keeps a stalled reader from growing the buffer without limit.
constexpr qint64 read_buffer_limit = 1 << 20;
} // namespace

SerialTransport::SerialTransport(QObject *parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::on_error);
}

SerialTransport::~SerialTransport() { close(); }

void SerialTransport::apply_line_settings()
{
    // Pseudo-terminals accept every setting; real adapters may refuse one,
    // which then shows up as a silent sensor and the reset sequence.
    port_.setBaudRate(QSerialPort::Baud115200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(read_buffer_limit);
}

bool SerialTransport::open(const QString &path)
{
    close();
    path_ = path;
    error_text_.clear();
    lost_reported_ = false;
    port_.setPortName(path);
    if (!port_.open(QIODevice::ReadWrite)) {
        error_text_ = port_.errorString();
        return false;
    }
    apply_line_settings();
    // The line settings may have raised a harmless "unsupported" error on a
    // pseudo-terminal; it must not read as a failure later.
    port_.clearError();
    return true;
}

void SerialTransport::raise_dtr()
{
    if (!port_.isOpen())
        return;
    port_.setDataTerminalReady(true);
    port_.clearError();
}

QByteArray SerialTransport::read_pending(qint64 max)
{
    if (!port_.isOpen() || max <= 0)
        return {};
    return port_.read(max);
}

qint64 SerialTransport::bytes_waiting() const
{
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

bool SerialTransport::send(const QByteArray &bytes)
{
    if (!port_.isOpen())
        return false;
    if (port_.write(bytes) != bytes.size())
        return false;
    // Hand the bytes to the driver now: callers may sleep or close without
    // running the event loop (the reset sequence does both).
    port_.flush();
    return true;
}

bool SerialTransport::is_open() const { return port_.isOpen(); }

void SerialTransport::close()
{
    if (port_.isOpen())
        port_.close();
}

void SerialTransport::purge()
{
    if (port_.isOpen())
        port_.clear(QSerialPort::AllDirections);
}

void SerialTransport::on_error(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!port_.isOpen() || lost_reported_)
        return;
    lost_reported_ = true;
    error_text_ = port_.errorString();
    // The error arrives from inside the port's own read notification, whose
    // notifier a close would delete under it: close right after it returns,
    // before the event loop polls the dead device again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!port_.isOpen())
                return; // closed meanwhile by a disconnect: nothing left to report
            port_.close();
            emit lost();
        },
        Qt::QueuedConnection);
}
