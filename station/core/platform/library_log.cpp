#include "core/platform/library_log.h"

Q_LOGGING_CATEGORY(library_log, "brisvane.libraries", QtWarningMsg)

void log_library_message(const QString &line) { qCInfo(library_log).noquote() << line; }
