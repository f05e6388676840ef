#pragma once

#include <QLoggingCategory>
#include <QString>

// What libraries report that is not for the operator (ALSA without a
// sequencer, a module that cannot be loaded) goes into the station's log
// (station_log.h) and to the "brisvane.libraries" logging category, which
// stays off the terminal unless its info level is switched on
// (QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(library_log)

void log_library_message(const QString &line);
inline void log_library_message(const char *line) { log_library_message(QString::fromLocal8Bit(line)); }
