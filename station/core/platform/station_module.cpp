#include "core/platform/station_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {

QStringList module_folders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
#ifdef BRISVANE_DEV_MODULE_DIR
    // During development test programs and benches run from folders of
    // their own; the modules are built beside the station program.
    folders << QStringLiteral(BRISVANE_DEV_MODULE_DIR);
#endif
    return folders;
}

} // namespace

void *station_module_function(const QString &module, const char *symbol, QString *error)
{
    const QString file = QStringLiteral("lib%1.so").arg(module);
    QString why = QStringLiteral("%1 not found").arg(file);
    for (const QString &folder : module_folders()) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            continue;
        // QLibrary keeps a loaded library loaded while any instance refers
        // to it; this one is never unloaded, so the function stays valid.
        QLibrary library(path);
        if (!library.load()) {
            why = library.errorString();
            continue;
        }
        if (QFunctionPointer f = library.resolve(symbol))
            return reinterpret_cast<void *>(f);
        why = library.errorString();
    }
    if (error)
        *error = why;
    return nullptr;
}
