#pragma once

#include <QString>

// True when `name` can be used as a plain file name inside a folder of the
// station's: not empty, no "\", "/" or ":", and not made of dots alone. Scan
// codes and part numbers come from outside and name files only then.
bool is_plain_file_name(const QString &name);
