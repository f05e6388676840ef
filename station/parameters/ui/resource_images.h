#pragma once

#include <QPixmap>
#include <QString>

// A bitmap resource of the program by name, without regard to case
// ("LOGO_QDL_200" finds the small QDL logo). A name the program does not carry,
// and the empty name, give a null pixmap: callers then load nothing.
QPixmap resource_pixmap(const QString &name);
