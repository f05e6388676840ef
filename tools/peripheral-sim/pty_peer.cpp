/*
 * Runs the device end of a pseudo terminal: the Qt event loop delivers incoming bytes, which are
 * stored and handed to a callback, while writes hold the caller until the kernel has taken
 * everything. open() creates the descriptors and the notifier, close() undoes both and may be
 * called repeatedly.
 */
#include "pty_peer.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer(QObject *parent) : QObject(parent) {}

PtyPeer::~PtyPeer() { close(); }

bool PtyPeer::open()
{
    close();
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    // Raw both ways: no echo, no line editing, no CR/LF translation.
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    // Non-blocking, so the loop in read_master() ends with EAGAIN once the input is drained.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    slave_hold_ = slave;
    slave_path_ = QString::fromLocal8Bit(name);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtyPeer::read_master);
    return true;
}

void PtyPeer::close()
{
    delete notifier_;
    notifier_ = nullptr;
    if (master_ >= 0)
        ::close(master_);
    if (slave_hold_ >= 0)
        ::close(slave_hold_);
    master_ = slave_hold_ = -1;
}

bool PtyPeer::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                // A full terminal buffer is waited out in 1 ms steps, with no time limit.
                usleep(1000);
                continue;
            }
            return false;
        }
        done += n;
    }
    return done == bytes.size();
}

void PtyPeer::read_master()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        const QByteArray chunk(buf, qsizetype(n));
        // Stored first, so the callback already finds this chunk in received().
        received_.append(chunk);
        if (on_receive)
            on_receive(chunk);
    }
}
