/*
 * Keeps the current test home for the process, reads test data and waits on conditions while Qt
 * events still run.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace brisvane_test {

namespace {
QString home_path;
}

QString test_home() { return home_path; }
void set_test_home(const QString &path) { home_path = path; }

QString data_path(const QString &relative)
{
    return QStringLiteral(BRISVANE_TEST_DATA_DIR "/") + relative;
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    // An unreadable file gives the same result as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Checked after done(), so a condition already true succeeds even with a limit of 0.
        if (t.elapsed() >= limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace brisvane_test
