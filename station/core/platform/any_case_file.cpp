/*
 * Scans the folder's files in name order: an exact match returns at once, while the first match
 * differing in case is held until the scan ends.
 */
#include "core/platform/any_case_file.h"

#include <QDir>

QString file_in_folder_any_case(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    QString any_case;
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
        if (entry == name)
            return dir.filePath(entry);
        if (any_case.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0)
            any_case = dir.filePath(entry);
    }
    return any_case;
}
