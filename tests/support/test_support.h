#pragma once

#include <QByteArray>
#include <QString>

#include "support/qstring_printer.h"
#include <chrono>
#include <functional>

namespace brisvane_test {

// The private folder the test main set HOME/XDG_* to.
QString test_home();
void set_test_home(const QString &path);

// Path of a file under tests/data.
QString data_path(const QString &relative);
QByteArray read_file(const QString &path);

// Runs the event loop until `done` holds or `limit` passes; true when done.
bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds limit);

} // namespace brisvane_test
