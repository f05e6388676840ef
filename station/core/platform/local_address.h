#pragma once

#include <QString>

// The PC's own IPv4 address in dotted form, as the status bar shows it: the
// first address of an interface that is up and not a loopback; empty when
// there is none.
QString local_ipv4_address();
