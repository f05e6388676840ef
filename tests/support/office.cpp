#include "support/office.h"

#include "support/test_home.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace brisvane_test {

namespace {

QString stand_in_folder()
{
    const QString from_ctest = qEnvironmentVariable("BRISVANE_OFFICE_STAND_IN");
    return QDir::cleanPath(from_ctest.isEmpty() ? QStringLiteral(BRISVANE_TEST_SUPPORT_DIR "/office-stand-in") : from_ctest);
}

} // namespace

QString office_stand_in_program() { return stand_in_folder() + QStringLiteral("/soffice"); }

void use_office_stand_in()
{
    const QByteArray folder = QFile::encodeName(stand_in_folder());
    const QByteArray path = qgetenv("PATH");
    // The colon stops a longer folder name with the same beginning from matching, and a repeated
    // call adds nothing.
    if (!path.startsWith(folder + ':'))
        qputenv("PATH", folder + ':' + path);
}

QString real_office_program()
{
    QStringList folders;
    for (const QString &folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::cleanPath(folder) != stand_in_folder())
            folders << folder;
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name), folders);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString shared_office_profile()
{
    const QString from_ctest = qEnvironmentVariable("BRISVANE_OFFICE_PROFILE");
    return from_ctest.isEmpty() ? test_process_folder() + QStringLiteral("/office-profile") : from_ctest;
}

QString shared_office_profile_lock() { return shared_office_profile() + QStringLiteral(".lock"); }

} // namespace brisvane_test
