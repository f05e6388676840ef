#pragma once

#include <QLoggingCategory>
#include <QString>

// The station's log of what libraries report that is not for the operator
// (ALSA without a sequencer, a module that cannot be loaded): the
// "brisvane.libraries" logging category, off the terminal unless the
// category's info level is switched on (QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(library_log)

void log_library_message(const QString &line);
inline void log_library_message(const char *line) { log_library_message(QString::fromLocal8Bit(line)); }
