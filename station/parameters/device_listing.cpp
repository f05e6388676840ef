/*
 * Describes the serial ports as Windows style device records and works out which COM ports exist
 * and which of them carry a sensor. serial_device_records collects the records from Qt and from an
 * environment variable, and enumerate_usb_devices parses their names and IDs into tables.
 * enumerate_usb_devices_wine fills the same tables from bare port names. Both clear the COM names
 * first and set usb_count at the end. get_comport runs one of them at every call, so it answers
 * for the ports present at that moment.
 */
#include "parameters/device_listing.h"

#include "core/platform/com_port_aliases.h"
#include "parameters/settings_lists.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <cctype>

namespace {

QString with_port(const QString &name, int number)
{
    return number > 0 ? name + QStringLiteral(" (COM%1)").arg(number) : name;
}

QString usb_device_id(const QSerialPortInfo &info)
{
    // Windows names a USB device by vendor and product, then its serial
    // string (or, without one, an instance path; the node name stands in).
    const QString instance = info.serialNumber().isEmpty() ? info.portName() : info.serialNumber();
    // Vendor 0x403 with product 0x6001 gives "USB\VID_0403&PID_6001\". Only this part is put in
    // upper case; the instance keeps its own.
    return QStringLiteral("USB\\VID_%1&PID_%2\\")
               .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
               .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
               .toUpper() +
           instance;
}

} // namespace

int com_port_number(const QString &comport)
{
    // Skips three characters without checking that they are "COM". Text with nothing behind them,
    // no whole number or a number outside 1 to max_com gives 0.
    const std::optional<int> n = comport.size() < 4 ? std::nullopt : strict_whole_number(comport.mid(3));
    return n && *n >= 1 && *n <= DeviceListing::max_com ? *n : 0;
}

std::vector<DeviceRecord> extra_serial_device_records(const QString &value, ComPortAliases &aliases)
{
    std::vector<DeviceRecord> out;
    for (const QString &entry : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Fields are path, name, device ID and PnP ID. value() returns an empty string for a
        // missing field, so an entry with only a path still makes a record.
        const QStringList f = entry.split(QLatin1Char('|'));
        const QString path = f.value(0).trimmed();
        if (path.isEmpty())
            continue;
        DeviceRecord r;
        r.path = path;
        r.name = with_port(f.value(1), aliases.number_for(path));
        r.deviceId = f.value(2);
        r.pnpDeviceId = f.value(3);
        out.push_back(r);
    }
    return out;
}

std::vector<DeviceRecord> serial_device_records(ComPortAliases &aliases)
{
    std::vector<DeviceRecord> out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        DeviceRecord r;
        r.path = info.systemLocation();
        const QString product = info.description().isEmpty() ? QStringLiteral("Communications Port") : info.description();
        r.name = with_port(product, aliases.number_for(r.path));
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            r.deviceId = usb_device_id(info);
        else
            r.deviceId = QStringLiteral("ACPI\\PNP0501\\") + info.portName();
        // The USB serial string is part of this ID, and that is where enumerate_usb_devices looks
        // for the "::" marks around type and serial number.
        r.pnpDeviceId = r.deviceId;
        out.push_back(r);
    }
    for (DeviceRecord &extra : extra_serial_device_records(qEnvironmentVariable("BRISVANE_EXTRA_SERIAL_DEVICES"), aliases)) {
        // A simulated device whose node is gone counts as unplugged.
        if (!QFileInfo::exists(extra.path))
            continue;
        // An extra device on a path already listed replaces that record, so no port appears twice.
        const auto same = std::find_if(out.begin(), out.end(), [&](const DeviceRecord &r) { return r.path == extra.path; });
        if (same != out.end())
            *same = extra;
        else
            out.push_back(extra);
    }
    return out;
}

DeviceListing::DeviceListing()
    : usb_vendor_id(QStringLiteral(BRISVANE_USB_VENDOR_ID).toUpper()),
      records([] { return serial_device_records(ComPortAliases::station()); }),
      openable_ports([] {
          QStringList names;
          for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
              const int n = ComPortAliases::station().number_for(info.systemLocation());
              // Windows opens COM10 and above only with the "\\.\" prefix. Ports without a number
              // are left out.
              if (n > 0)
                  names << (n < 10 ? QStringLiteral("COM%1").arg(n) : QStringLiteral("\\\\.\\COM%1").arg(n));
          }
          return names;
      })
{
}

void DeviceListing::clear_com_names()
{
    // The COM tables are indexed by port number, so slot 0 is not used.
    for (int n = 1; n <= max_com; ++n) {
        barcode_list_present[size_t(n)] = false;
        barcode_list_name[size_t(n)].clear();
    }
}

// Without a source the list is empty, and the tables are still reset.
void DeviceListing::enumerate_usb_devices() { enumerate_usb_devices(records ? records() : std::vector<DeviceRecord>{}); }

void DeviceListing::enumerate_usb_devices(const std::vector<DeviceRecord> &devices)
{
    clear_com_names();
    int count = 0;
    const QString sensor_id_prefix = QStringLiteral("USB\\VID_") + usb_vendor_id + QStringLiteral("&PID_5454");
    for (const DeviceRecord &device : devices) {
        const QString &name = device.name;
        const QString upper = name.toUpper();
        const int p = int(upper.indexOf(QLatin1String("(COM"))) + 1; // counted from 1
        if (p <= 0)
            continue;
        // In "vq-TT Device (COM7)" the parenthesis is at index 13, so p is 14 and the first 12
        // characters remain, without the blank. qMax covers a name that begins with "(COM": p - 2
        // is -1 there, and left() would return the whole name.
        const QString device_name = name.left(qMax(0, p - 2));

        // COM name table: the number behind "(COM", up to a ")" that is not
        // its first character.
        QString number_text = upper.mid(p - 1 + 4);
        // The same name leaves "7)", so close is 2 and "7" is kept. Without a ")" close is 0 and
        // the whole rest goes to the number check.
        const int close = int(number_text.indexOf(QLatin1Char(')'))) + 1;
        if (close >= 2)
            number_text = number_text.left(close - 1);
        const std::optional<int> n = strict_whole_number(number_text);
        if (n && *n >= 1 && *n <= max_com) {
            barcode_list_present[size_t(*n)] = true;
            barcode_list_name[size_t(*n)] = device_name;
        }

        // 21 is the length of the prefix with a four-digit vendor ID: 8 + 4 + 9. The comparison is
        // case-sensitive, which is why the constructor puts the vendor ID in upper case.
        const bool sensor = device_name == QLatin1String("vq-TT Device") || device.deviceId.left(21) == sensor_id_prefix;
        if (!sensor)
            continue;

        // Type and serial number stand between and after the first and last
        // "::" of the PnP device ID.
        const QString &pnp = device.pnpDeviceId;
        const int first = int(pnp.indexOf(QLatin1String("::")));
        int last = -1, separators = 0;
        for (int at = first; at >= 0; at = int(pnp.indexOf(QLatin1String("::"), at + 1))) {
            last = at;
            ++separators;
        }
        // For "X::AB1::99" first is 1 and last is 6: the type is the 2 characters from index 3,
        // "AB", and the serial is "99". With fewer than two separators both stay empty, and "-"
        // and the COM port take their place below.
        QString type, serial;
        if (separators >= 2) {
            // The character just before the last separator is not part of the type.
            type = pnp.mid(first + 2, qMax(0, last - first - 3));
            serial = pnp.mid(last + 2).left(255);
        }
        type.replace(QLatin1Char('_'), QLatin1Char(' '));
        serial.replace(QLatin1Char('_'), QLatin1Char(' '));

        const int open_paren = int(upper.indexOf(QLatin1Char('('), p - 1));
        const int close_paren = int(upper.indexOf(QLatin1Char(')'), open_paren + 1));
        const QString comport = close_paren < 0 ? upper.mid(open_paren + 1) : upper.mid(open_paren + 1, close_paren - open_paren - 1);

        // The list has room for max_sensors entries; more are not kept.
        if (count >= max_sensors)
            continue;
        // Raised before the entry is stored, so sensors occupy slots 1 to usb_count.
        ++count;
        usb_devicename[size_t(count)] = device_name;
        usb_sensortype[size_t(count)] = type.isEmpty() ? QStringLiteral("-") : type;
        usb_serial[size_t(count)] = serial.isEmpty() ? comport : serial;
        usb_comport[size_t(count)] = comport;
    }
    usb_count = count;
}

void DeviceListing::enumerate_usb_devices_wine() { enumerate_usb_devices_wine(openable_ports ? openable_ports() : QStringList{}); }

void DeviceListing::enumerate_usb_devices_wine(const QStringList &ports)
{
    clear_com_names();
    int count = 0;
    for (const QString &port : ports) {
        const std::optional<int> n = strict_whole_number(port.mid(3));
        if (n && *n >= 1 && *n <= max_com) {
            barcode_list_present[size_t(*n)] = true;
            barcode_list_name[size_t(*n)] = port;
        }
        // Goes on instead of stopping, so ports beyond max_sensors still reach the COM name table.
        if (count >= max_sensors)
            continue;
        ++count;
        usb_devicename[size_t(count)] = QStringLiteral("-");
        usb_sensortype[size_t(count)] = QStringLiteral("-----");
        // A bare port name carries no serial number, so get_comport can find these entries only
        // through "*".
        usb_serial[size_t(count)].clear();
        usb_comport[size_t(count)] = port;
    }
    usb_count = count;
}

QString DeviceListing::get_comport(const QString &serial)
{
    QString result;
    if (running_wine)
        enumerate_usb_devices_wine();
    else
        enumerate_usb_devices();
    // "*" takes the first entry, whatever its serial number.
    if (serial == QLatin1String("*")) {
        if (usb_count >= 1)
            result = usb_comport[1];
        return result;
    }
    const QString wanted = serial.trimmed();
    if (wanted.isEmpty())
        return result;
    // There is no early exit: if two entries share a serial number, the later one is returned.
    for (int i = 1; i <= usb_count; ++i)
        if (wanted == usb_serial[size_t(i)].trimmed())
            result = usb_comport[size_t(i)];
    return result;
}
