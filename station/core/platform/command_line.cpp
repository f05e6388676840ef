/*
 * One prefix character is cut off and the whole rest compared, so "--autoconnect" does not match.
 */
#include "core/platform/command_line.h"

bool has_autoconnect_switch(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        if ((arg.startsWith('-') || arg.startsWith('/'))
            && arg.mid(1).compare(QLatin1String("autoconnect"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
