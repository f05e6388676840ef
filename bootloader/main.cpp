#include "core/boot_clock.h"
#include "core/boot_command_line.h"
#include "core/boot_device_detection.h"
#include "core/device_change_watcher.h"
#include "core/page_file.h"
#include "core/programming_run.h"
#include "ui/boot_window.h"

#include <QApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

void on_terminate_signal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signal_pipe[1], &c, 1);
}

// A launcher that gives up (SIGTERM) or an operator's Ctrl+C closes the window
// like its close box does: a wait or run is cancelled and the port closed.
// The handler is in place before anything else, so a signal that comes early
// waits in the pipe until the window can act on it.
void catch_terminate_signals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = on_terminate_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void close_on_terminate_signal(QWidget *window)
{
    if (signal_pipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char c;
        [[maybe_unused]] const auto n = ::read(signal_pipe[0], &c, 1);
        window->close();
        QApplication::closeAllWindows();
        QApplication::exit(0);
    });
}

} // namespace
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    catch_terminate_signals();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vqboot"));
    QApplication::setQuitOnLastWindowClosed(true);

    const QString program_folder = QCoreApplication::applicationDirPath();
    const BootCommandLine command_line = parse_boot_command_line(
        app.arguments().mid(1), [&](const QString &name) { return resolve_page_file(name, program_folder); });

    SteadyBootClock clock;
    ProgrammingRun run(clock, list_serial_device_records, built_in_usb_vendor_id());
    DeviceChangeWatcher device_watcher(
        DeviceChangeWatcher::device_folders(qEnvironmentVariable("BRISVANE_EXTRA_SERIAL_DEVICES")));
    QObject::connect(&device_watcher, &DeviceChangeWatcher::devices_changed, &run, &ProgrammingRun::devices_changed);
    BootWindow window(command_line, run);
#ifdef Q_OS_UNIX
    close_on_terminate_signal(&window);
#endif
    window.show();
    app.exec();
    return exit_code_value(window.exit_code());
}
