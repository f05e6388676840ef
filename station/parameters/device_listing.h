#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class ComPortAliases;

// One serial device as the platform's device management lists it: the name
// ends in its port in parentheses ("USB Serial Device (COM3)"), the device ID
// names bus, vendor and product ("USB\VID_1FC9&PID_5454\..."), the PnP device
// ID carries the USB serial string. `path` is where the device node lies.
struct DeviceRecord {
    QString name;
    QString deviceId;
    QString pnpDeviceId;
    QString path;
};

// The serial devices of this machine as such records: every port the serial
// port layer finds, then the records of BRISVANE_EXTRA_SERIAL_DEVICES
// (`path|name|deviceId|pnpDeviceId`, ";"-separated, the name without its
// port). Ports are numbered through the COM alias table; a device whose node
// no longer exists is not listed.
std::vector<DeviceRecord> serial_device_records(ComPortAliases &aliases);
// The records of one BRISVANE_EXTRA_SERIAL_DEVICES value (nodes not checked).
std::vector<DeviceRecord> extra_serial_device_records(const QString &value, ComPortAliases &aliases);

// Which sensors are plugged in and on which COM port each lies, and which
// device name belongs to each of COM1..COM99. The settings dialog shows both
// tables, the connect command asks for the sensor's port, the firmware-update
// launcher counts sensors. Every listing rebuilds the tables.
class DeviceListing {
public:
    static constexpr int max_sensors = 255;
    static constexpr int max_com = 99;

    DeviceListing();

    // Sensor list, entries 1..usb_count (entries above are left from earlier
    // listings and never read).
    int usb_count = 0;
    std::array<QString, max_sensors + 1> usb_devicename{};
    std::array<QString, max_sensors + 1> usb_sensortype{};
    std::array<QString, max_sensors + 1> usb_serial{};
    std::array<QString, max_sensors + 1> usb_comport{};

    // COM name table, index = COM port number 1..99.
    std::array<bool, max_com + 1> barcode_list_present{};
    std::array<QString, max_com + 1> barcode_list_name{};

    // The maker's USB vendor ID, four upper-case hex digits.
    QString usb_vendor_id;
    // Whether the station runs under a Windows compatibility layer; never on
    // a native build.
    bool running_wine = false;

    // Where the records come from (default: serial_device_records with the
    // station's alias table) and, under the compatibility layer, the port
    // names the serial-port component can open.
    std::function<std::vector<DeviceRecord>()> records;
    std::function<QStringList()> openable_ports;

    // The management-service listing over `records()`.
    void enumerate_usb_devices();
    void enumerate_usb_devices(const std::vector<DeviceRecord> &devices);
    // The listing under the compatibility layer.
    void enumerate_usb_devices_wine();
    void enumerate_usb_devices_wine(const QStringList &ports);

    // A fresh listing, then the COM port name ("COM" + number) of the sensor
    // whose serial number is `serial` ("*": the first sensor). Empty when
    // there is none.
    QString get_comport(const QString &serial);

private:
    void clear_com_names();
};

// The port number in a COM port name from its fourth character on ("COM12"
// gives 12); 0 when there is none.
int com_port_number(const QString &comport);
