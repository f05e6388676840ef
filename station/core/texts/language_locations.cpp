/*
 * Finds language files by name in an ordered list of folders and writes the master file to the
 * first folder that accepts it. In both cases the folder order decides: the program's own folder
 * comes first, then the user's data folder. A search reads the folders anew on each call, so files
 * added while the program runs are found.
 */
#include "core/texts/language_locations.h"

#include "core/texts/language_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Can be empty when the system names no such location; the callers then leave the folder out.
QString user_data_folder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
} // namespace

QStringList language_file_folders()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
    const QString data = user_data_folder();
    if (!data.isEmpty())
        folders.append(data);
#ifdef BRISVANE_DEV_LANGUAGE_DIR
    folders.append(QStringLiteral(BRISVANE_DEV_LANGUAGE_DIR));
#endif
    return folders;
}

namespace {
// File names in `folder` that end in ".lan" in any case.
QStringList language_file_names_in(const QString &folder)
{
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QString &entry : entries) {
        // The size check leaves out a file called just ".lan", whose language name would be empty.
        if (entry.size() > 4 && entry.endsWith(QLatin1String(".lan"), Qt::CaseInsensitive))
            names.append(entry);
    }
    return names;
}
} // namespace

QStringList language_files_in(const QString &folder)
{
    QStringList names;
    for (const QString &file_name : language_file_names_in(folder))
        names.append(file_name.left(file_name.size() - 4));
    return names;
}

QString find_language_file_in(const QStringList &folders, const QString &language)
{
    // Matching against the folder's own entries (rather than joining the name
    // into a path) keeps a name from the settings file inside the folder.
    if (language.isEmpty())
        return {};
    for (const QString &folder : folders) {
        // An exact match returns at once, while a match in another case waits until the folder is
        // read through. The folder still outranks the spelling: "deutsch.lan" in the first folder
        // wins over "Deutsch.lan" in the second.
        QString any_case;
        for (const QString &file_name : language_file_names_in(folder)) {
            const QString name = file_name.left(file_name.size() - 4);
            if (name == language)
                return QDir(folder).filePath(file_name);
            if (any_case.isEmpty() && name.compare(language, Qt::CaseInsensitive) == 0)
                any_case = QDir(folder).filePath(file_name);
        }
        if (!any_case.isEmpty())
            return any_case;
    }
    return {};
}

QString find_language_file(const QString &language) { return find_language_file_in(language_file_folders(), language); }

QStringList master_language_folders()
{
    // Unlike the search list, this one never includes the development folder, so the master file
    // is not written there.
    QStringList folders{QCoreApplication::applicationDirPath()};
    const QString data = user_data_folder();
    if (!data.isEmpty())
        folders.append(data);
    return folders;
}

QString write_master_language_bytes(const QByteArray &bytes, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            continue;
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed attempt leaves an existing master file as it was, and the next folder is tried.
        QSaveFile file(QDir(folder).filePath(QString::fromLatin1(master_language_file_name)));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            continue;
        }
        if (file.commit())
            return file.fileName();
    }
    // An empty path tells the caller that no folder took the file.
    return {};
}
