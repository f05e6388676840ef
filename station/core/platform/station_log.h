#pragma once

#include <QString>

// The station's own log: what libraries and the programs it starts report
// that is not for the operator (vqboot's status lines while it updates a
// sensor, say) goes here instead of the terminal. One line per entry with
// time and source, in `station.log` in the user's data folder
// (~/.local/share/Brisvane); at 1 MB the file moves to `station.log.1`,
// replacing the one before, so the log never grows without bound.
void write_station_log(const QString &source, const QString &text);

// Where the log is written.
QString station_log_path();
