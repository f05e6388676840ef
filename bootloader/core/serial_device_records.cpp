/*
 * Builds the list of serial devices from two sources that end in the same record type: the ports
 * Qt enumerates, whose Windows-style IDs are put together here, and the entries of an environment
 * variable, which bring their own IDs. Both sources are read again on each call, so nothing is
 * kept between calls.
 */
#include "core/serial_device_records.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

// Pads to four digits before upper-casing: 0x40a becomes "040A".
QString hex4(quint16 value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

SerialDeviceRecord record_of(const QSerialPortInfo &port)
{
    SerialDeviceRecord r;
    r.name = port.description().isEmpty() ? QStringLiteral("Serial Port") : port.description();
    r.path = port.systemLocation();
    if (port.hasVendorIdentifier() && port.hasProductIdentifier()) {
        // The instance part is the USB serial number where the device has one,
        // as the device manager shows it.
        const QString instance = port.serialNumber().isEmpty() ? port.portName() : port.serialNumber();
        // One arg() call fills all three places, so a "%1" inside a serial number is not taken for
        // a placeholder.
        r.device_id = QStringLiteral("USB\\VID_%1&PID_%2\\%3")
                          .arg(hex4(port.vendorIdentifier()), hex4(port.productIdentifier()), instance);
    } else {
        r.device_id = QStringLiteral("ACPI\\PNP0501\\") + port.portName();
    }
    r.pnp_device_id = r.device_id;
    return r;
}

} // namespace

QList<SerialDeviceRecord> parse_extra_serial_devices(const QString &list)
{
    QList<SerialDeviceRecord> records;
    for (const QString &entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        // Empty fields survive this split, so "path|||" counts as four fields and passes, while
        // "path|name|id" has three and is skipped.
        if (fields.size() != 4 || fields[0].trimmed().isEmpty())
            continue;
        // The list puts the path first, the record has it last; only the path is trimmed.
        SerialDeviceRecord r{fields[1], fields[2], fields[3], fields[0].trimmed()};
        if (!QFileInfo::exists(r.path))
            continue;
        records.append(r);
    }
    return records;
}

QList<SerialDeviceRecord> list_serial_device_records()
{
    QList<SerialDeviceRecord> records;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        records.append(record_of(port));
    records.append(parse_extra_serial_devices(qEnvironmentVariable("BRISVANE_EXTRA_SERIAL_DEVICES")));
    return records;
}
