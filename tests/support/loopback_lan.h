#pragma once

#include "core/settings/station_settings.h"

namespace brisvane_test {

// The station connects over LAN to `port` on this machine.
inline void choose_loopback_lan(StationSettings &settings, quint16 port)
{
    settings.connect_type = ConnectType::lan;
    settings.ip1 = 127;
    settings.ip2 = 0;
    settings.ip3 = 0;
    settings.ip4 = 1;
    settings.port = port;
}

} // namespace brisvane_test
