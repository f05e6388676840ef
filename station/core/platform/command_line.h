#pragma once

#include <QStringList>

// True when the station's arguments (without the program name) hold the
// switch "autoconnect", with the prefix "-" or "/" and in any case.
bool has_autoconnect_switch(const QStringList &arguments);
