/*
 * Writes each line to the station log, whatever level the logging category lets through.
 */
#include "core/platform/library_log.h"
#include "core/platform/station_log.h"

Q_LOGGING_CATEGORY(library_log, "brisvane.libraries", QtWarningMsg)

void log_library_message(const QString &line)
{
    write_station_log(QStringLiteral("library"), line);
    qCInfo(library_log).noquote() << line;
}
