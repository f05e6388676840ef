#pragma once

#include <cstdint>
#include <vector>

namespace brisvane_test {

// A loopback TCP port on which a connect hangs, as one to a host that never
// answers: a listener that never accepts, its accept queue filled, so the
// kernel drops every further SYN. Tests use it instead of an address of
// another host; nothing leaves this machine.
class SilentTcpListener {
public:
    SilentTcpListener();
    ~SilentTcpListener();
    SilentTcpListener(const SilentTcpListener &) = delete;
    SilentTcpListener &operator=(const SilentTcpListener &) = delete;

    // 0 when the listener could not be set up.
    uint16_t port() const { return port_; }
    // True once a connect to the port was seen to hang.
    bool hangs() const { return hangs_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    uint16_t port_ = 0;
    bool hangs_ = false;
};

} // namespace brisvane_test
