/*
 * Carries a termination signal from the asynchronous handler into the Qt event loop through a
 * socket pair. The constructor sets up the pair and its notifier before the handlers; a signal
 * then becomes one byte, which the notifier's slot reads and emits. The descriptors live at file
 * level because a signal handler receives no object pointer.
 */
#include "core/platform/shutdown_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signal_fds[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier

// Calls only write(), which is async-signal-safe, and puts errno back so that the interrupted code
// does not see this call's error.
extern "C" void on_shutdown_signal(int signal_number)
{
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(signal_fds[0], &byte, 1);
    errno = saved_errno;
}

bool install_handler(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = on_shutdown_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return ::sigaction(signal_number, &action, nullptr) == 0;
}

void restore_default(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}
} // namespace

ShutdownSignals::ShutdownSignals(QObject *parent) : QObject(parent)
{
    if (signal_fds[0] >= 0)
        return; // another instance owns the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_fds) != 0)
        return;
    // The handler must never block, even if nobody reads.
    ::fcntl(signal_fds[0], F_SETFL, ::fcntl(signal_fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(signal_fds[1], F_SETFL, ::fcntl(signal_fds[1], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(signal_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::on_readable);
    installed_ = install_handler(SIGTERM) && install_handler(SIGINT);
}

ShutdownSignals::~ShutdownSignals()
{
    if (notifier_ == nullptr)
        return;
    // The handlers go before the descriptors close; otherwise a late signal would write to a
    // closed or reused descriptor.
    restore_default(SIGTERM);
    restore_default(SIGINT);
    delete notifier_;
    ::close(signal_fds[0]);
    ::close(signal_fds[1]);
    signal_fds[0] = signal_fds[1] = -1;
}

void ShutdownSignals::on_readable()
{
    unsigned char byte = 0;
    // Several signals can be queued by now; the non-blocking read ends the loop once the socket is
    // empty.
    while (::read(signal_fds[1], &byte, 1) == 1)
        emit shutdown_requested(int(byte));
}

#else

ShutdownSignals::ShutdownSignals(QObject *parent) : QObject(parent) {}
ShutdownSignals::~ShutdownSignals() = default;
void ShutdownSignals::on_readable() {}

#endif
