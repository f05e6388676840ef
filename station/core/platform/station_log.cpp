#include "core/platform/station_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {
constexpr qint64 log_size_limit = 1024 * 1024;
// Libraries report from their own threads (the MIDI input's, say).
QMutex log_mutex;
} // namespace

QString station_log_path()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("station.log"));
}

void write_station_log(const QString &source, const QString &text)
{
    const QMutexLocker lock(&log_mutex);
    const QString path = station_log_path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo(path).size() >= log_size_limit) {
        const QString older = path + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(path, older);
    }
    QFile file(path);
    // A log that cannot be written loses the line; the station goes on.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + source +
                         QStringLiteral(": ") + text + QLatin1Char('\n');
    file.write(line.toUtf8());
}
