#pragma once

#include <QString>

// The file `name` in `folder` found as on Windows, where file names ignore
// letter case: the entry of exactly that name first, else one whose name
// differs only in case. Empty when the folder holds neither. Matching against
// the folder's own entries keeps a name from settings inside the folder.
QString file_in_folder_any_case(const QString &folder, const QString &name);
