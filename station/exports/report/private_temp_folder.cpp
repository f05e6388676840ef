#include "exports/report/private_temp_folder.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace report {

QString private_temp_folder()
{
#ifdef Q_OS_UNIX
    const QString path = QDir::tempPath() + QStringLiteral("/brisvane-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st;
    // lstat: a link planted in the shared temporary folder is not followed.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
#else
    // The Windows temporary folder is already the user's own.
    const QString path = QDir::tempPath() + QStringLiteral("/Brisvane");
    if (!QDir().mkpath(path))
        return {};
    return path;
#endif
}

} // namespace report
