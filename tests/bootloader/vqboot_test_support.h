#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace vqboot_test {

using PageData = std::array<uint8_t, 512>;

// Test data of a page: a pattern from its number and a seed, never all 0xFF.
PageData page_data(int page, int seed = 1);
QByteArray page_data_bytes(int page, int seed = 1);

// One page-file record line (":" + page + data), without the line end.
QByteArray page_record(int page, const PageData &data, bool lower_case = false);

// Writes a page file with a record for each of `pages`; returns its path.
QString write_page_file(const QString &folder, const QString &name, const QList<int> &pages, int seed = 1);
QString write_text_file(const QString &folder, const QString &name, const QByteArray &content);

// A device-listing record ("path|name|deviceId|pnpDeviceId") for a USB
// serial device of the built-in vendor with product ID `pid`.
QString device_record(const QString &path, uint32_t pid, const QString &instance = QStringLiteral("A1"));

QByteArray exit_frames_direct();     // X00 direct, three times
QByteArray exit_frames_controller(); // x00, x00, X00, X00 through the controller, then X00 direct three times

} // namespace vqboot_test
