#pragma once

#include "core/platform/plain_file_name.h"

#include <QDateTime>
#include <QString>
#include <functional>

// File name of a curve saved automatically at the end of a measurement:
// folder / [scan code "_"] serial "_" yyyy-mm-dd_hh-nn-ss ".kqg".


struct AutomaticSaveName {
    QString path;  // empty when the save must be skipped
    bool refused = false; // the scan code or serial would leave the folder
};

// exists: whether a file is there already (injectable for tests). A second
// curve within the same second gets "_2", "_3", ... before the extension,
// so no saved curve is replaced.
AutomaticSaveName automatic_graph_file_name(const QString &folder, bool with_scan_code, const QString &scan_code,
                                            const QString &serial, const QDateTime &now,
                                            const std::function<bool(const QString &)> &exists);
