// boot-sim: a simulated boot device on a pseudo-terminal, for running vqboot
// without hardware. Prints the pty's path on the first line of its output.
#include "boot_sim_device.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Joins the signal handler to the event loop: on_signal() writes to end 1 and a notifier watches
// end 0. It is global because a handler is given nothing but the signal number.
int signal_pipe[2] = {-1, -1};

// A handler may only make async-signal-safe calls. write() is one, QCoreApplication::quit() is
// not, so the byte hands the quitting over to the event loop.
void on_signal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signal_pipe[1], &c, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("boot-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated boot device on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption pty_link({QStringLiteral("pty-link")}, QStringLiteral("Symlink to the pty while in boot mode."), QStringLiteral("PATH"));
    const QCommandLineOption normal_link({QStringLiteral("normal-link")}, QStringLiteral("Symlink to the pty while in normal operation."), QStringLiteral("PATH"));
    const QCommandLineOption start_normal({QStringLiteral("start-normal")}, QStringLiteral("Start in normal operation; empty frames send the device to boot mode."));
    const QCommandLineOption controller({QStringLiteral("controller")}, QStringLiteral("The pty is a TD spindle's port: its links stay in every mode."));
    // An ordinary option that takes a text: the parser's built-in version option is not added, so
    // the name is free.
    const QCommandLineOption version({QStringLiteral("version")}, QStringLiteral("Boot loader version (4 characters)."), QStringLiteral("TEXT"), QStringLiteral("0412"));
    const QCommandLineOption reply_delay({QStringLiteral("reply-delay")}, QStringLiteral("Answer every command this late."), QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption write_delay({QStringLiteral("write-delay")}, QStringLiteral("Flash write time of a page."), QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption silent_after({QStringLiteral("silent-after")}, QStringLiteral("Answer only N commands, then nothing."), QStringLiteral("N"), QStringLiteral("-1"));
    const QCommandLineOption drop_line_after({QStringLiteral("drop-line-after")}, QStringLiteral("Break the line when frame N + 1 arrives."), QStringLiteral("N"), QStringLiteral("-1"));
    const QCommandLineOption line_rate({QStringLiteral("line-rate")}, QStringLiteral("Let every frame take its line time at this baud rate."), QStringLiteral("BAUD"), QStringLiteral("0"));
    const QCommandLineOption noise({QStringLiteral("noise")}, QStringLiteral("Send these bytes ahead of every reply."), QStringLiteral("TEXT"));
    const QCommandLineOption fill({QStringLiteral("initial-fill")}, QStringLiteral("Flash byte before any erase (hex)."), QStringLiteral("HEX"), QStringLiteral("00"));
    const QCommandLineOption flash_out({QStringLiteral("flash-out")}, QStringLiteral("Write the flash here on leaving boot mode and on exit."), QStringLiteral("FILE"));
    parser.addOptions({pty_link, normal_link, start_normal, controller, version, reply_delay, write_delay, silent_after,
                       drop_line_after, line_rate, noise, fill, flash_out});
    // On --help or an unknown option process() ends the program itself, before a pseudo-terminal
    // is opened.
    parser.process(app);

    BootSimOptions options;
    options.boot_link = parser.value(pty_link);
    options.normal_link = parser.value(normal_link);
    options.start_in_normal_mode = parser.isSet(start_normal);
    options.controller = parser.isSet(controller);
    options.version = parser.value(version).toLatin1();
    options.reply_delay_ms = parser.value(reply_delay).toInt();
    options.write_delay_ms = parser.value(write_delay).toInt();
    // For these two limits -1 means off and 0 is a real limit: silent_after 0 answers nothing, and
    // drop_line_after 0 breaks the line at the first frame. For the delays and the line rate 0
    // means off.
    options.silent_after = parser.value(silent_after).toInt();
    options.drop_line_after = parser.value(drop_line_after).toInt();
    options.line_rate = parser.value(line_rate).toInt();
    options.noise = parser.value(noise).toLatin1();
    // Read in base 16, so "FF" gives 255. The cast keeps the low byte, and text that is no hex
    // number gives 0.
    options.initial_fill = uint8_t(parser.value(fill).toUInt(nullptr, 16));
    options.flash_out = parser.value(flash_out);

    // Declared after app, so it is destroyed before it when main() returns; the flash file and the
    // removal of the links depend on that destructor.
    BootSimDevice device(options);
    QString error;
    if (!device.open(&error)) {
        std::fprintf(stderr, "boot-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(device.slave_path()));
    // Into a pipe stdout is block-buffered, so without the flush a parent process waiting for the
    // path would not get it while the simulator runs.
    std::fflush(stdout);

    // SIGTERM / SIGINT end the device cleanly: flash written, links removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) == 0) {
        auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        // The handlers are installed once the notifier is connected, so a signal they catch finds
        // its listener. If socketpair() fails, the default action stays and ends the process
        // without running destructors.
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
    // Goes to stderr, which leaves the path as the only line this function prints on stdout. The
    // starting mode is not reported, since the signal comes only on a change.
    QObject::connect(&device, &BootSimDevice::boot_mode_changed, [](bool boot) {
        std::fprintf(stderr, "boot-sim: %s\n", boot ? "boot mode" : "normal operation");
    });
    return app.exec();
}
