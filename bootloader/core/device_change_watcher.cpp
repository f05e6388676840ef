/*
 * Reports changes in the folders where device nodes appear: device_folders() builds the folder
 * list, and the constructor turns each directory change there into devices_changed().
 */
#include "core/device_change_watcher.h"

#include <QFileInfo>

DeviceChangeWatcher::DeviceChangeWatcher(const QStringList &folders, QObject *parent) : QObject(parent)
{
    // QFileSystemWatcher can only watch paths that exist, so a folder absent now stays unwatched.
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir())
            watcher_.addPath(folder);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DeviceChangeWatcher::devices_changed);
}

QStringList DeviceChangeWatcher::device_folders(const QString &extra_devices)
{
    QStringList folders{QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id")};
    for (const QString &entry : extra_devices.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString path = entry.section(QLatin1Char('|'), 0, 0).trimmed();
        if (path.isEmpty())
            continue;
        // "/opt/x/tty1|name" gives "/opt/x".
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}
