#include "core/shutdown_signals.h"
#include "core/ui/main_window.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Brisvane");
    // Installed before any window exists: a stop request during start-up is
    // held until the message loop runs, then closes the station normally.
    ShutdownSignals shutdown_signals;
    TForm1 main_window;
    Form1 = &main_window;
    QObject::connect(&shutdown_signals, &ShutdownSignals::shutdown_requested, &main_window, [&main_window] {
        // Closing runs FormClose (disconnect, settings stored); quitting as well
        // ends the run even when a modal dialog is open.
        main_window.quiet_close = true;
        main_window.close();
        QCoreApplication::quit();
    });
    main_window.DEFAULT_VENDOR = 1;
    main_window.show();
    const int rc = app.exec();
    Form1 = nullptr;
    return rc;
}
