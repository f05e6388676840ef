#pragma once

#include <QList>
#include <QString>

// One serial device as the system's device manager shows it: display name,
// device ID ("USB\VID_vvvv&PID_pppp\<instance>" for USB devices), PnP device
// ID, and the device path the port is opened with.
struct SerialDeviceRecord {
    QString name;
    QString device_id;
    QString pnp_device_id;
    QString path;
};

// The serial devices attached now: the system's serial ports, then the
// records of BRISVANE_EXTRA_SERIAL_DEVICES.
QList<SerialDeviceRecord> list_serial_device_records();

// Records of an extra-device list "path|name|deviceId|pnpDeviceId;...". An
// entry whose path does not exist is left out, as an unplugged device would
// be; an entry without a path or without its four fields is ignored.
QList<SerialDeviceRecord> parse_extra_serial_devices(const QString &list);
