/*
 * Sends value and curve records as datagrams to at most two registered programs, one for each
 * kind. Registering fills a slot with a Receiver and sends it a notification; later records go
 * through send, which tries the socket at once or appends to the receiver's queue. While something
 * waits, the socket notifier is on and drain empties the queue from the event loop. The counters
 * sent_ and lost_ are shared by both slots and include the notifications.
 */
#include "core/exchange/receiver_channel.h"

#include "core/platform/window_messages.h"

#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <deque>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// One registered program: a datagram socket connected to its socket (so the
// event loop can tell when that socket takes records again) and the records
// waiting for it.
class ReceiverChannel::Receiver {
public:
    enum class Outcome { sent, full, gone };

    explicit Receiver(uint32_t handle) : handle_(handle)
    {
        addr_.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socket_path(handle));
        // Strictly smaller, so that the zeroed addr_ keeps at least one null byte after the path.
        if (size_t(path.size()) < sizeof addr_.sun_path)
            std::memcpy(addr_.sun_path, path.constData(), size_t(path.size()));
        else
            addr_.sun_family = AF_UNSPEC; // a name that long can never be reached
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ >= 0) {
            writable = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
            // A datagram socket is writable most of the time, so a notifier left on with nothing
            // to send would fire over and over.
            writable->setEnabled(false);
        }
    }
    ~Receiver()
    {
        // The notifier watches fd_ and has to go before the descriptor is closed.
        writable.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }

    uint32_t handle() const { return handle_; }

    Outcome try_send(const QByteArray &datagram)
    {
        if (fd_ < 0 || addr_.sun_family != AF_UNIX)
            return Outcome::gone;
        // Connected once the program's socket is there; a program that
        // starts (or restarts) later is found at its next record.
        if (!connected_) {
            if (::connect(fd_, reinterpret_cast<const sockaddr *>(&addr_), sizeof addr_) != 0)
                return Outcome::gone;
            connected_ = true;
        }
        const ssize_t n = ::send(fd_, datagram.constData(), size_t(datagram.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == datagram.size())
            return Outcome::sent;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS))
            return Outcome::full;
        connected_ = false; // the program closed its socket
        return Outcome::gone;
    }

    std::deque<QByteArray> waiting;
    std::unique_ptr<QSocketNotifier> writable;

private:
    uint32_t handle_;
    sockaddr_un addr_{};
    int fd_ = -1;
    bool connected_ = false;
};

ReceiverChannel::ReceiverChannel() : station_id_(uint32_t(::getpid())) {}

// Defined here because unique_ptr needs the complete Receiver type to delete it.
ReceiverChannel::~ReceiverChannel() = default;

QString ReceiverChannel::runtime_folder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/brisvane-runtime-%1").arg(::getuid());
    const QString folder = base + QStringLiteral("/brisvane");
    // mkpath leaves the mode of an existing folder as it is; the chmod after it narrows new and
    // old folders alike.
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString ReceiverChannel::socket_path(uint32_t registration)
{
    return runtime_folder() + '/' + QString::number(registration);
}

uint32_t ReceiverChannel::send_handle() const { return values_ ? values_->handle() : 0; }

uint32_t ReceiverChannel::graph_handle() const { return graph_ ? graph_->handle() : 0; }

size_t ReceiverChannel::queued() const
{
    return (values_ ? values_->waiting.size() : 0) + (graph_ ? graph_->waiting.size() : 0);
}

// Handle 0 empties the slot, a different handle replaces the receiver, and the same handle only
// sends the notification again. Records still waiting for a dropped receiver are added to lost_
// before it is destroyed, since its queue goes with it.
void ReceiverChannel::registered(std::unique_ptr<Receiver> &slot, uint32_t handle, const QByteArray &notification)
{
    if (handle == 0) {
        if (slot)
            lost_ += slot->waiting.size();
        slot.reset();
        return;
    }
    // The same program registering again keeps what still waits for it.
    if (!slot || slot->handle() != handle) {
        if (slot)
            lost_ += slot->waiting.size();
        slot = std::make_unique<Receiver>(handle);
        Receiver *receiver = slot.get();
        // The raw pointer in the lambda stays valid because the receiver owns the notifier: when
        // the receiver goes, the connection goes too.
        if (receiver->writable)
            QObject::connect(receiver->writable.get(), &QSocketNotifier::activated, [this, receiver] { drain(*receiver); });
    }
    send(slot.get(), notification);
}

void ReceiverChannel::register_values(uint32_t handle, uint32_t values_token)
{
    registered(values_, handle, encode_datagram({uint32_t(WM_VALUE_HANDLE), values_token, 0, 0}, {}));
}

void ReceiverChannel::register_graph(uint32_t handle)
{
    registered(graph_, handle, encode_datagram({uint32_t(WM_GRAPH_HANDLE), 1, 0, 0}, {}));
}

void ReceiverChannel::sendvaluemessage(const value_type &values)
{
    if (values_)
        send(values_.get(), encode_datagram({uint32_t(WM_COPYDATA), station_id_, 0, 0}, encode_value_record(values)));
}

void ReceiverChannel::sendgraphmessage(const graph_value_type &sample)
{
    if (graph_)
        send(graph_.get(), encode_datagram({uint32_t(WM_COPYDATA), station_id_, 0, 0}, encode_graph_record(sample)));
}

void ReceiverChannel::send(Receiver *receiver, const QByteArray &datagram)
{
    // Records keep their order: while some wait, a new one waits behind them.
    Receiver::Outcome outcome = Receiver::Outcome::full;
    // With records waiting no send is tried and `outcome` stays full, which leads to the queueing
    // branch.
    if (receiver->waiting.empty())
        outcome = receiver->try_send(datagram);
    switch (outcome) {
    case Receiver::Outcome::sent:
        ++sent_;
        return;
    case Receiver::Outcome::gone:
        ++lost_;
        return;
    case Receiver::Outcome::full:
        // At queue_limit the new record is dropped, not the oldest, so the records already waiting
        // stay an unbroken run.
        if (receiver->waiting.size() >= queue_limit || !receiver->writable) {
            ++lost_;
            return;
        }
        receiver->waiting.push_back(datagram);
        receiver->writable->setEnabled(true);
        return;
    }
}

// A record leaves the queue only after it was sent, so a full socket keeps it at the front for the
// next call.
void ReceiverChannel::drain(Receiver &receiver)
{
    while (!receiver.waiting.empty()) {
        switch (receiver.try_send(receiver.waiting.front())) {
        case Receiver::Outcome::sent:
            ++sent_;
            receiver.waiting.pop_front();
            continue;
        case Receiver::Outcome::full:
            return; // the notifier stays on and calls again
        case Receiver::Outcome::gone:
            lost_ += receiver.waiting.size();
            receiver.waiting.clear();
            // This leaves only the switch; the loop ends because the queue is now empty, and the
            // notifier is then switched off.
            break;
        }
    }
    receiver.writable->setEnabled(false);
}
