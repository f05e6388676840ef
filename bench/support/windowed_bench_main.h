/*
 * Sets up the process environment before anything from Qt or Google Benchmark starts. The order
 * matters: QApplication reads QT_QPA_PLATFORM while it is constructed, and benchmarks must already
 * see the private paths when they run.
 */
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace station_bench {

// A benchmark program's main: offscreen, with a private home for the
// station's settings and files.
inline int run_benchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the QApplication, so the directory is removed only after the application
    // object is gone.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toLocal8Bit();
    for (const char *sub : {"config", "data", "runtime"})
        QDir(home.path()).mkpath(sub);
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    // The XDG convention wants the runtime directory open to its owner alone (0700), while mkpath
    // leaves the mode to the umask.
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace station_bench
