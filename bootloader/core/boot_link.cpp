#include "core/boot_link.h"

#include "core/boot_clock.h"
#include "core/boot_frame.h"

namespace {

QString printable(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

} // namespace

BootLink::BootLink(const BootClock &clock, QObject *parent) : QObject(parent), clock_(clock)
{
    connect(&port_, &QSerialPort::readyRead, this, &BootLink::bytes_arrived);
    connect(&port_, &QSerialPort::errorOccurred, this, &BootLink::on_error);
}

BootLink::~BootLink() { port_.close(); }

void BootLink::write_log(const QString &line, bool always)
{
    if (log)
        log(line, always);
}

bool BootLink::try_open(const QString &path)
{
    if (port_.isOpen())
        port_.close();
    path_ = path;
    if (path.isEmpty())
        return false;
    port_.setPortName(path);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    port_.setReadBufferSize(0);
    port_.setBaudRate(baud_rate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // DTR and RTS held off. A pseudo-terminal has no modem lines and refuses
    // these calls; that is no reason to give up the port.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    write_log(QStringLiteral("Opened ") + path);
    return true;
}

void BootLink::log_open_failed(const QString &path) { write_log(QStringLiteral("Opening ") + path + QStringLiteral(" failed")); }

void BootLink::close()
{
    if (port_.isOpen()) {
        // Frames still queued (the exit frames) go out before the port closes.
        while (port_.bytesToWrite() > 0 && port_.waitForBytesWritten(200)) {
        }
        port_.close();
    }
    inbuffer_.clear();
    pending_ = false;
    write_log(QStringLiteral("Closing Port"));
}

bool BootLink::send_raw(const QByteArray &bytes)
{
    if (!port_.isOpen()) {
        write_log(QStringLiteral("Comport not open!"));
        return false;
    }
    port_.clearError();
    write_log(QStringLiteral("Sent :") + printable(bytes));
    const qint64 written = port_.write(bytes);
    if (written < 0)
        write_log(QStringLiteral("%1: %2").arg(int(port_.error())).arg(port_.errorString()), true);
    port_.flush();
    if (written > 0)
        bytes_sent_ += written;
    if (written == bytes.size()) {
        write_log(QStringLiteral("Sent OK"));
        return true;
    }
    write_log(QStringLiteral("Error: Try to Send: %1 Send: %2").arg(bytes.size()).arg(qMax<qint64>(written, 0)));
    return false;
}

void BootLink::pump()
{
    if (!port_.isOpen()) {
        inbuffer_.clear();
        return;
    }
    QByteArray bytes = port_.readAll();
    // NUL bytes become blanks so that the accumulator reads as text.
    bytes.replace('\0', ' ');
    inbuffer_.append(bytes);
}

bool BootLink::begin_transaction(char delimiter, const QByteArray &command)
{
    pending_ = false;
    if (!port_.isOpen())
        return false;
    delimiter_ = delimiter;
    inbuffer_.clear();
    port_.clear(QSerialPort::AllDirections);
    send_raw(boot_frame::build(delimiter, command)); // a failed send ends as a time-out
    sent_at_ = clock_.now_ms();
    pending_ = true;
    return true;
}

bool BootLink::poll_reply()
{
    if (!pending_)
        return false;
    if (!boot_frame::cut_reply(inbuffer_, delimiter_))
        return false;
    pending_ = false;
    write_log(QStringLiteral("Received: ") + printable(inbuffer_));
    return true;
}

bool BootLink::transaction_expired() const
{
    // A port that closed under a pending transaction (line lost) cannot
    // bring its reply any more; waiting out the time-out would gain nothing.
    return pending_ && (!port_.isOpen() || clock_.now_ms() - sent_at_ > reply_timeout_ms);
}

void BootLink::on_error(QSerialPort::SerialPortError error)
{
    // A vanished device shows as a read or resource error; the port is
    // closed so that every further transaction fails at once.
    if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) && port_.isOpen()) {
        port_.close();
        inbuffer_.clear();
        write_log(QStringLiteral("Line lost: ") + port_.errorString(), true);
        emit line_lost();
    }
}
