#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The sensor speaks the Windows ANSI code page (Windows-1252): every text the
// station puts into a frame is converted to it, every text read from a frame
// is converted back. Kept in one place so that a shared code-page module can
// replace it without touching the link.

// A character the code page cannot hold becomes "?".
QByteArray to_windows1252(QStringView text);
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the same code points, as Windows does.
QString from_windows1252(QByteArrayView bytes);
