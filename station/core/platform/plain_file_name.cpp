/*
 * Rejects separators, colons and NUL anywhere, then looks for one character that is not a dot.
 */
#include "core/platform/plain_file_name.h"

bool is_plain_file_name(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (name.contains('\\') || name.contains('/') || name.contains(':') || name.contains(QChar(0)))
        return false;
    for (QChar c : name) {
        if (c != '.')
            return true;
    }
    return false;
}
