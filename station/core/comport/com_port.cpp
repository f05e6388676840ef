/*
 * Runs a serial port on top of QSerialPort. Open turns the COM name into a device path through the
 * alias table, applies the line settings and connects the signals; incoming bytes then go from
 * on_ready_read through deliver to the owner's callback. FOpen gates sending, line control and
 * delivery, and Close drops it before anything else. A read or resource error closes the port
 * first and tells the owner afterwards. The free functions at the end convert enumeration names
 * and split text.
 */
#include "core/comport/com_port.h"

#include "core/platform/com_port_aliases.h"
#include "core/number_conversions.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

const QString illegal_terminator_text = QStringLiteral(
    "Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10");

// ptNONE and values outside the enumeration both end as no parity.
QSerialPort::Parity qt_parity(TParity p)
{
    switch (p) {
    case ptODD: return QSerialPort::OddParity;
    case ptEVEN: return QSerialPort::EvenParity;
    case ptMARK: return QSerialPort::MarkParity;
    case ptSPACE: return QSerialPort::SpaceParity;
    case ptNONE: break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qt_stop_bits(TStopBit s)
{
    switch (s) {
    case sbONE5: return QSerialPort::OneAndHalfStop;
    case snTWO: return QSerialPort::TwoStop;
    case sbONE: break;
    }
    return QSerialPort::OneStop;
}

QSerialPort::DataBits qt_data_bits(uint8_t bits)
{
    switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

// True when the device opens for reading and writing with nobody else
// holding it; closed again at once.
bool port_opens(const QString &path)
{
    QSerialPort probe;
    probe.setPortName(path);
    const bool ok = probe.open(QIODevice::ReadWrite);
    if (ok)
        probe.close();
    return ok;
}

} // namespace

TComPort::TComPort(QObject *owner) : QObject(owner) {}

// An open port still calls OnPortClose from here, so whatever that callback uses must outlive this
// object.
TComPort::~TComPort() { Close(); }

QString TComPort::Terminator() const
{
    QString text;
    // The cast keeps bytes above 127 positive where char is signed: byte 200 reads "#200", not
    // "#-56".
    for (const char c : FTerminator)
        text += QLatin1Char('#') + QString::number(uint8_t(c));
    return text;
}

void TComPort::SetTerminator(const QString &text)
{
    // Drops the leading '#', so "#13#10" becomes "13#10" and splits into 13 and 10. An empty text
    // or a lone "#" leaves nothing and throws with the old terminator still in place, unlike an
    // unreadable number below, which resets it to CR LF.
    const QString rest = text.mid(1);
    if (rest.isEmpty())
        throw EComError(QStringLiteral("Terminator string cannot be empty!"));
    QByteArray bytes;
    for (const QString &piece : rest.split(QLatin1Char('#'))) {
        const auto value = try_str2int(piece.toStdString());
        if (!value) {
            FTerminator = QByteArrayLiteral("\r\n");
            throw EComError(illegal_terminator_text);
        }
        bytes.append(char(uint8_t(*value)));
    }
    FTerminator = bytes;
}

int TComPort::port_number(const QString &port_name)
{
    // "\\.\COM12" loses its four-character prefix and gives 12. "COM" alone or "COM7x" fails the
    // conversion and gives 0, as does a number outside the table's range.
    QString name = port_name;
    if (name.startsWith(QStringLiteral("\\\\.\\")))
        name = name.mid(4);
    if (!name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok && n >= ComPortAliases::first_number && n <= ComPortAliases::last_number ? n : 0;
}

QString TComPort::device_path(const QString &port_name)
{
    const int n = port_number(port_name);
    return n ? ComPortAliases::station().path_for(n) : QString();
}

void TComPort::Open()
{
    if (FOpen)
        return;
    const QString cannot_open = QStringLiteral("TCOMPORT : cannot open ") + Port + QLatin1Char('\r');
    if (port_number(Port) == 0)
        throw EComError(cannot_open + QStringLiteral("'%1' is not a valid port name").arg(Port));
    const QString path = device_path(Port);
    if (path.isEmpty())
        throw EComError(cannot_open + QStringLiteral("No device is assigned to %1.").arg(Port));

    auto *serial = new QSerialPort(this);
    serial->setPortName(path);
    if (!serial->open(QIODevice::ReadWrite)) {
        const QString reason = serial->errorString();
        // The error text is copied before the port object goes. Without the delete, each failed
        // attempt would leave a child object behind until this one is destroyed.
        delete serial;
        throw EComError(cannot_open + reason);
    }
    // Line settings; a pseudo terminal refuses some of them, which is harmless.
    serial->setBaudRate(qint32(Baud));
    serial->setDataBits(qt_data_bits(DataBits));
    serial->setParity(qt_parity(Parity));
    serial->setStopBits(qt_stop_bits(StopBits));
    serial->setFlowControl(QSerialPort::NoFlowControl);
    // QSerialPort takes a size of 0 as no limit on its read buffer.
    serial->setReadBufferSize(WinQSizeIn == 0 ? 0 : qint64(WinQSizeIn));
    // Discards bytes left in the buffers from before the open, so they cannot lead the first line.
    serial->clear();
    // DTR and RTS stay low until the owner raises them.
    serial->setDataTerminalReady(false);
    serial->setRequestToSend(false);
    serial->clearError();

    // Connected only after the settings above, so an error raised by one of them does not reach
    // on_error and close the port.
    connect(serial, &QSerialPort::readyRead, this, &TComPort::on_ready_read);
    connect(serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { on_error(int(e)); });
    serial_ = serial;
    rx_buf_.clear();
    FOpen = true;
    // Called last, when serial_ and FOpen are set, so the callback can already send or close.
    if (OnPortOpen)
        OnPortOpen();
}

void TComPort::Close()
{
    if (!FOpen)
        return;
    // Cleared first, so a nested Close returns at once and a delivery loop further up the stack
    // stops.
    FOpen = false;
    QSerialPort *serial = serial_;
    serial_ = nullptr;
    // Cuts both connections made in Open, including the lambda, because this object is its
    // context.
    serial->disconnect(this);
    serial->close();
    // Deleted later: Close may run inside one of the port's own signals.
    serial->deleteLater();
    // An unfinished line belongs to a code the scanner sent before the close;
    // keeping it would glue it to the front of the first code after reopening.
    rx_buf_.clear();
    // The port is fully closed by now, so the callback may call Open again; that creates a new
    // QSerialPort while the old one waits for deletion.
    if (OnPortClose)
        OnPortClose();
}

bool TComPort::Send(const QByteArray &Data, QString *error)
{
    if (!FOpen) {
        if (error)
            *error = Port + QStringLiteral(" is not open");
        return false;
    }
    // Reached only while open: sending nothing succeeds on an open port but fails on a closed one.
    if (Data.isEmpty())
        return true;
    const qint64 written = serial_->write(Data);
    // Written through at once so that successive sends and a following
    // close keep every byte in call order.
    serial_->flush();
    // write returns -1 on failure, which never equals a size, so failed and partial writes both
    // end here. The error text must be read before clearError resets it.
    if (written != Data.size()) {
        if (error)
            *error = Port + QStringLiteral(": ") + serial_->errorString();
        serial_->clearError();
        return false;
    }
    return true;
}

void TComPort::SetDTR(bool Status)
{
    if (FOpen) {
        serial_->setDataTerminalReady(Status);
        serial_->clearError();
    }
}

void TComPort::SetRTS(bool Status)
{
    if (FOpen) {
        serial_->setRequestToSend(Status);
        serial_->clearError();
    }
}

void TComPort::on_ready_read()
{
    if (!FOpen)
        return;
    const QByteArray bytes = serial_->readAll();
    if (!bytes.isEmpty())
        deliver(bytes);
}

void TComPort::deliver(const QByteArray &bytes)
{
    // Without a callback the bytes are dropped, not kept for later, since on_ready_read has
    // already taken them from the port.
    if (!FOpen || !ReceiveCallBack)
        return;
    if (ReceiveMode == rmRAW) {
        ReceiveCallBack(bytes);
        return;
    }
    rx_buf_.append(bytes);
    // Every complete line, one per call; the owner may close the port from
    // inside a call, which ends the delivery.
    while (FOpen && ReceiveCallBack && !FTerminator.isEmpty()) {
        const qsizetype at = rx_buf_.indexOf(FTerminator);
        if (at < 0)
            break;
        // The line keeps its terminator. With CR LF and a buffer of "AB\r\nCD", at is 2 and end is
        // 4: the owner gets "AB\r\n" and "CD" waits for more bytes.
        const qsizetype end = at + FTerminator.size();
        const QByteArray line = rx_buf_.left(end);
        // Removed before the callback runs, because the callback may close the port and so clear
        // rx_buf_; line is a copy and stays valid.
        rx_buf_.remove(0, end);
        ReceiveCallBack(line);
    }
}

void TComPort::on_error(int error)
{
    const auto e = QSerialPort::SerialPortError(error);
    // Line-control calls that a pseudo terminal refuses and similar failures
    // leave the port usable (the caller clears them).
    if (e != QSerialPort::ReadError && e != QSerialPort::ResourceError)
        return;
    // The device is gone: close once; further reads would fail forever.
    Close();
    // Close has already called OnPortClose, so the owner hears of the closing first and of the
    // error second.
    if (OnError)
        OnError();
}

// Works in two passes: new devices get their numbers first, then the whole table is tried in
// ascending order. Paths assigned by hand are therefore tried even if the system does not report
// them. Names are appended to whatever the list already holds.
void TComPort::EnumPorts(QStringList *PortList)
{
    if (!PortList)
        return;
    ComPortAliases &aliases = ComPortAliases::station();
    // Devices seen for the first time get their number now.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        aliases.number_for(info.systemLocation());
    for (int n = ComPortAliases::first_number; n <= ComPortAliases::last_number; ++n) {
        const QString path = aliases.path_for(n);
        if (path.isEmpty() || !port_opens(path))
            continue;
        // Number 7 gives "COM7" and 12 gives "\\.\COM12"; port_number reads both forms back.
        PortList->append(n < 10 ? QStringLiteral("COM%1").arg(n) : QStringLiteral("\\\\.\\COM%1").arg(n));
    }
}

int StrToParity(const QString &name)
{
    // The index is returned as the enumeration value, so the order must follow the TParity
    // ordinals: "ptEVEN" gives 2. ParityToStr relies on the same order.
    static const char *const names[] = {"ptNONE", "ptODD", "ptEVEN", "ptMARK", "ptSPACE"};
    for (int i = 0; i < 5; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ParityToStr(TParity parity)
{
    static const char *const names[] = {"ptNONE", "ptODD", "ptEVEN", "ptMARK", "ptSPACE"};
    const int i = int(parity);
    // A value cast from outside the enumeration gives an empty string instead of reading past the
    // array.
    return i >= 0 && i < 5 ? QString::fromLatin1(names[i]) : QString();
}

int StrToStopb(const QString &name)
{
    // Same order as the TStopBit ordinals, so "snTWO" gives 2.
    static const char *const names[] = {"sbONE", "sbONE5", "snTWO"};
    for (int i = 0; i < 3; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString StopbToStr(TStopBit stop_bits)
{
    static const char *const names[] = {"sbONE", "sbONE5", "snTWO"};
    const int i = int(stop_bits);
    return i >= 0 && i < 3 ? QString::fromLatin1(names[i]) : QString();
}

QString NextToken(QString &text, const QString &separator)
{
    // indexOf finds an empty separator at position 0, which would cut nothing off and keep a
    // calling loop from ending, so it counts as not found. With ";", "a;b" returns "a" and leaves
    // "b"; the next call returns "b" and empties the text.
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString head = text.left(at);
    text.remove(0, at + separator.size());
    return head;
}
