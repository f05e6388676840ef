#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where the station looks for language files, in this order: beside the
// program, the user's data folder, and during development the source tree's
// resources/languages folder.
QStringList language_file_folders();

// The file of `language` (name without folder and ".lan") in the first folder
// that holds one; empty when none does. Names match without regard to case,
// as on the station's home platform, where the settings dialog stores the
// upper-case name of the file it lists. A name with a folder part never
// matches.
QString find_language_file(const QString &language);
QString find_language_file_in(const QStringList &folders, const QString &language);

// Names (without ".lan") of the language files in `folder`.
QStringList language_files_in(const QString &folder);

// Where master.lan goes: beside the program when that folder is writable,
// else the user's data folder.
QStringList master_language_folders();

// Writes `bytes` as master.lan into the first folder of `folders` that takes
// it (the file is replaced whole, never left half-written). Returns the
// path written, empty when no folder took it.
QString write_master_language_bytes(const QByteArray &bytes, const QStringList &folders);
