#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

// Tells when serial devices may have come or gone: a device node appearing
// in or leaving one of the watched folders (/dev, /dev/serial/by-id, and the
// folders of extra devices named by BRISVANE_EXTRA_SERIAL_DEVICES). The run
// lists the devices again on this notice rather than on every tick, so that
// a wait costs next to nothing and a device is still seen at once.
class DeviceChangeWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceChangeWatcher(const QStringList &folders, QObject *parent = nullptr);

    // The folders device nodes of this system appear in, plus the folders of
    // the extra devices in `extra_devices` ("path|name|deviceId|pnpDeviceId;...").
    static QStringList device_folders(const QString &extra_devices);

    QStringList watched() const { return watcher_.directories(); }

signals:
    void devices_changed();

private:
    QFileSystemWatcher watcher_;
};
