/*
 * Starts the simulator from its command-line options, prints the endpoints it opened and runs the
 * event loop until a signal ends it. Bad options exit with 2, a failed start with 1, and a help
 * request with 0.
 */
#include "sim_options.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signal_pipe[2] = {-1, -1};
// write() is async-signal-safe, Qt calls are not; the byte only wakes the notifier, which then
// quits from the event loop.
void on_signal(int) { [[maybe_unused]] auto n = ::write(signal_pipe[1], "x", 1); }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sensor-sim");
    sensor_sim::SimOptions options;
    QString error, help;
    if (!sensor_sim::parse_command_line(app.arguments(), options, &error, &help)) {
        QTextStream(stderr) << "sensor-sim: " << error << Qt::endl;
        return 2;
    }
    if (!help.isEmpty()) {
        QTextStream(stdout) << help;
        return 0;
    }
    sensor_sim::SensorSim sim(options);
    if (!sim.start(&error)) {
        QTextStream(stderr) << "sensor-sim: " << error << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    if (!sim.pty_path().isEmpty())
        out << "pty " << sim.pty_path() << Qt::endl;
    // The port is asked from the sim, since option 0 lets the system choose one.
    if (options.tcp_port >= 0)
        out << "tcp " << sim.tcp_port() << Qt::endl;
    if (options.discovery_port >= 0)
        out << "discovery " << sim.discovery_port() << Qt::endl;

    // SIGTERM/SIGINT end the event loop, so the pty link is removed on the way out.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) == 0) {
        auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        // Installed only once the socket pair exists; otherwise both signals keep their default
        // action.
        std::signal(SIGTERM, on_signal);
        std::signal(SIGINT, on_signal);
    }
    return app.exec();
}
