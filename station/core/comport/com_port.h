#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QSerialPort;

// Ordinals are the classic serial codes, so stored layouts read the same.
enum TParity { ptNONE = 0, ptODD = 1, ptEVEN = 2, ptMARK = 3, ptSPACE = 4 };
enum TStopBit { sbONE = 0, sbONE5 = 1, snTWO = 2 };
enum TReceiveMode { rmRAW = 0, rmTERM = 1 };

// Raised when a port cannot be opened or a terminator text is malformed.
class EComError : public std::runtime_error {
public:
    explicit EComError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

using TReceiveProc = std::function<void(const QByteArray &Data)>;
using TStatusChanged = std::function<void(bool Status)>;
using TNotifyEvent = std::function<void()>;

// The station's serial port for its peripherals (barcode scanner, angle
// encoder, tool controller). Ports are named "COM1".."COM99"; the COM alias
// table gives each number its device path. Received bytes reach the owner on
// the main thread through ReceiveCallBack, either as every chunk as it came
// (rmRAW) or as one terminated line per call (rmTERM). Nothing is delivered
// after Close returns.
class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject *owner = nullptr);
    ~TComPort() override;

    QString Port = QStringLiteral("COM1");
    uint32_t Baud = 9600;
    uint8_t DataBits = 8;
    TParity Parity = ptNONE;
    TStopBit StopBits = sbONE;
    // Queue sizes in bytes, taken at Open. The receive queue bounds what one
    // delivery holds (the rest waits in the system's buffer for the next);
    // the send queue has no setting on this platform (the system's tty
    // buffer takes every byte Send writes).
    uint32_t WinQSizeIn = 8192;
    uint32_t WinQSizeOut = 8192;
    TReceiveMode ReceiveMode = rmTERM;

    // "#" + decimal code per byte, e.g. "#13#10". Setting a malformed text
    // leaves CR LF and raises EComError.
    QString Terminator() const;
    void SetTerminator(const QString &text);
    QByteArray terminator_bytes() const { return FTerminator; }

    TNotifyEvent OnPortOpen;
    TNotifyEvent OnPortClose;
    TReceiveProc ReceiveCallBack;
    TStatusChanged OnCTSChanged, OnDSRChanged, OnRingChanged, OnRLSDChanged;
    // A read or resource error closed the port (device gone).
    TNotifyEvent OnError;

    // Opens the port named by `Port`; nothing when already open. Raises
    // EComError "TCOMPORT : cannot open <Port>" CR <system text>.
    void Open();
    // Stops delivery and closes the port; nothing when closed. A line begun
    // before the close is dropped, so the first line after the next open is
    // whole.
    void Close();
    bool IsOpen() const { return FOpen; }
    // Writes every byte while open, in call order; nothing while closed.
    // False (with `error` set) when the port is closed or did not take
    // every byte.
    bool Send(const QByteArray &Data, QString *error = nullptr);
    void SetDTR(bool Status);
    void SetRTS(bool Status);

    // Every COM port from COM1 to COM99 that opens right now (read/write,
    // exclusive) under the name it would be opened by: "COM<n>" below 10,
    // "\\.\COM<n>" from 10 on. Ports held open by anyone are not listed.
    static void EnumPorts(QStringList *PortList);

    // The COM number of a port name ("COM7", "\\.\COM12"); 0 when it has none.
    static int port_number(const QString &port_name);
    // The device path behind a port name; empty when the number is unassigned.
    static QString device_path(const QString &port_name);

    // Bytes of an unfinished line (rmTERM).
    const QByteArray &RxBuf() const { return rx_buf_; }

private:
    void on_ready_read();
    void on_error(int error);
    void deliver(const QByteArray &bytes);

    QByteArray FTerminator = QByteArrayLiteral("\r\n");
    bool FOpen = false;
    QSerialPort *serial_ = nullptr;
    QByteArray rx_buf_;
};

// Member names of the two enumerations; -1 for a name that is not a member.
int StrToParity(const QString &name);
QString ParityToStr(TParity parity);
int StrToStopb(const QString &name);
QString StopbToStr(TStopBit stop_bits);

// Cuts the part before the first `separator` off `text` and returns it; the
// separator goes too. Without a separator the whole text is returned and
// `text` becomes empty.
QString NextToken(QString &text, const QString &separator);
