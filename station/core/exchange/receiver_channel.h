#pragma once

#include "core/exchange/receiver_records.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

// The channel to programs that take live values and curve samples. A program
// binds an AF_UNIX datagram socket named by its registration number in the
// private runtime folder ($XDG_RUNTIME_DIR/brisvane/<number>) and registers
// that number through the data-exchange folder. Sends never block: records a
// receiver cannot take at once wait in a bounded queue of its own and go out
// as its socket takes them again (the event loop watches it); only when that
// queue is full or the receiver is gone are records dropped, and counted.
class ReceiverChannel {
public:
    // Records held for one receiver: four seconds of curve samples at the
    // fastest sample rate.
    static constexpr size_t queue_limit = 8192;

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
    uint32_t send_handle() const;
    uint32_t graph_handle() const;

    void sendvaluemessage(const value_type &values);
    void sendgraphmessage(const graph_value_type &sample);

    uint64_t sent() const { return sent_; }
    uint64_t lost() const { return lost_; }
    // Records waiting for their receivers.
    size_t queued() const;

private:
    class Receiver;
    void registered(std::unique_ptr<Receiver> &slot, uint32_t handle, const QByteArray &notification);
    void send(Receiver *receiver, const QByteArray &datagram);
    void drain(Receiver &receiver);

    std::unique_ptr<Receiver> values_;
    std::unique_ptr<Receiver> graph_;
    uint32_t station_id_ = 0;
    uint64_t sent_ = 0;
    uint64_t lost_ = 0;
};
