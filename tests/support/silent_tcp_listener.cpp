#include "support/silent_tcp_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brisvane_test {

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

} // namespace

SilentTcpListener::SilentTcpListener()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return;
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    // A backlog of 0 leaves room for a single connection that is never
    // accepted.
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return;
    port_ = ntohs(a.sin_port);
    const sockaddr_in target = loopback(port_);
    for (int i = 0; i < 8 && !hangs_; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (filler < 0)
            break;
        fillers_.push_back(filler);
        if (::connect(filler, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0)
            continue;
        if (errno != EINPROGRESS)
            break;
        pollfd p{filler, POLLOUT, 0};
        // A queued connection completes at once on loopback; one still
        // pending after this long was dropped.
        hangs_ = ::poll(&p, 1, 300) == 0;
    }
}

SilentTcpListener::~SilentTcpListener()
{
    for (int fd : fillers_)
        ::close(fd);
    if (listener_ >= 0)
        ::close(listener_);
}

} // namespace brisvane_test
