#pragma once

#include "sensor_sim.h"

#include <QStringList>

namespace sensor_sim {

// Parses the program's command line into options (the first entry is the
// program name). False with a message for a bad option; `help` is set when
// the usage text was asked for.
bool parse_command_line(const QStringList &arguments, SimOptions &options, QString *error, QString *help);

} // namespace sensor_sim
