#include "core/platform/private_temp_folder.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString private_temp_folder()
{
#ifdef Q_OS_UNIX
    const QString path = QDir::tempPath() + QStringLiteral("/brisvane-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // lstat: a symlink planted under the shared temp path is never followed.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
#else
    // The system temp path is per user already.
    const QString path = QDir::tempPath() + QStringLiteral("/Brisvane");
    if (!QDir().mkpath(path))
        return {};
    return path;
#endif
}
