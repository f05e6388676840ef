/*
 * Manages a fixed range of numbered graph files in the private temp folder, with file_path
 * building every name.
 */
#include "core/curves/curve_export_set.h"

#include "core/platform/private_temp_folder.h"

#include <QFile>

namespace curve_export_set {

QString file_path(int index)
{
    const QString folder = private_temp_folder();
    // Without the folder check the path would start at the file system's root.
    if (folder.isEmpty() || index < 0 || index >= capacity)
        return {};
    return folder + QStringLiteral("/vq_temp_%1.kqg").arg(index);
}

int count_at_start_up()
{
    int count = 0;
    // Runs past gaps: files 0 and 3 give 4.
    for (int i = 0; i < capacity; ++i) {
        const QString path = file_path(i);
        if (!path.isEmpty() && QFile::exists(path))
            count = i + 1;
    }
    return count;
}

void delete_all()
{
    for (int i = 0; i < capacity; ++i) {
        const QString path = file_path(i);
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

} // namespace curve_export_set
