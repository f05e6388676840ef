#pragma once

#include "core/exchange/receiver_records.h"

#include <QString>
#include <cstdint>

// The channel to programs that take live values and curve samples. A program
// binds an AF_UNIX datagram socket named by its registration number in the
// private runtime folder ($XDG_RUNTIME_DIR/brisvane/<number>) and registers
// that number through the data-exchange folder. Sends never block: a slow or
// vanished receiver loses records (counted), the station never waits.
class ReceiverChannel {
public:
    ReceiverChannel();
    ~ReceiverChannel();
    ReceiverChannel(const ReceiverChannel &) = delete;
    ReceiverChannel &operator=(const ReceiverChannel &) = delete;

    // The private runtime folder, created owner-only when missing.
    static QString runtime_folder();
    static QString socket_path(uint32_t registration);

    // Registrations; 0 ends the sending. Each posts its notification once.
    void register_values(uint32_t handle, uint32_t values_token);
    void register_graph(uint32_t handle);
    uint32_t send_handle() const { return send_handle_; }
    uint32_t graph_handle() const { return graph_handle_; }

    void sendvaluemessage(const value_type &values);
    void sendgraphmessage(const graph_value_type &sample);

    uint64_t sent() const { return sent_; }
    uint64_t lost() const { return lost_; }

private:
    bool send_to(uint32_t handle, const QByteArray &datagram);

    int socket_ = -1;
    uint32_t send_handle_ = 0;
    uint32_t graph_handle_ = 0;
    uint32_t station_id_ = 0;
    uint64_t sent_ = 0;
    uint64_t lost_ = 0;
};
