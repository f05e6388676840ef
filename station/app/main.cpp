#include "core/platform/shutdown_signals.h"
#include "app/main_window.h"
#include "app/station_windows.h"

#include <QApplication>
#include <QIcon>

#include <functional>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Brisvane");
    // The icon and the desktop entry the install puts in place.
    app.setWindowIcon(QIcon(QStringLiteral(":/images/brisvane_icon.png")));
    app.setDesktopFileName(QStringLiteral("brisvane"));
    // Installed before any window exists: a stop request during start-up is
    // held until the message loop runs, then closes the station normally.
    ShutdownSignals shutdown_signals;
    // The main window first (it becomes the main form), then every other
    // window; all live until the program ends. The main window is shown from
    // inside the message loop, after the edition is set and every dialog
    // exists, so its first-show steps find them all.
    TForm1 main_window;
    Form1 = &main_window;
    create_station_windows();
    // Closing runs FormClose (disconnect, settings stored), which then quits,
    // also out of an open modal dialog. A connect in progress is ended first.
    const auto close_station = [&main_window] {
        main_window.quiet_close = true;
        main_window.quit_after_close = true;
        main_window.close();
    };
    // A stop request during start-up waits for the first show's steps
    // (settings read, placement set, maximise requested) and then closes
    // behind what they posted, so the settings stored are the ones read.
    std::function<void()> stop_request = [&] {
        if (!main_window.init_done) {
            QMetaObject::invokeMethod(&main_window, stop_request, Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(&main_window, close_station, Qt::QueuedConnection);
    };
    QObject::connect(&shutdown_signals, &ShutdownSignals::shutdown_requested, &main_window, [&] { stop_request(); });
    main_window.DEFAULT_VENDOR = 1;
    QMetaObject::invokeMethod(&main_window, &TForm1::show_at_start, Qt::QueuedConnection);
    const int rc = app.exec();
    destroy_station_windows();
    Form1 = nullptr;
    return rc;
}
