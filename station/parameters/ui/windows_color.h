#pragma once

#include "parameters/edition_branding.h"

#include <QColor>

// Windows keeps red in the lowest byte ($00BBGGRR); QColor takes red first.
inline QColor to_qcolor(WindowsColor c) { return QColor(c.red(), c.green(), c.blue()); }
