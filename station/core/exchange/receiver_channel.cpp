#include "core/exchange/receiver_channel.h"

#include "core/platform/window_messages.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

ReceiverChannel::ReceiverChannel()
{
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    station_id_ = uint32_t(::getpid());
}

ReceiverChannel::~ReceiverChannel()
{
    if (socket_ >= 0)
        ::close(socket_);
}

QString ReceiverChannel::runtime_folder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/brisvane-runtime-%1").arg(::getuid());
    const QString folder = base + QStringLiteral("/brisvane");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString ReceiverChannel::socket_path(uint32_t registration)
{
    return runtime_folder() + '/' + QString::number(registration);
}

bool ReceiverChannel::send_to(uint32_t handle, const QByteArray &datagram)
{
    if (socket_ < 0 || handle == 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket_path(handle));
    if (size_t(path.size()) >= sizeof addr.sun_path) {
        ++lost_;
        return false;
    }
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const ssize_t n = ::sendto(socket_, datagram.constData(), size_t(datagram.size()), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    if (n != datagram.size()) {
        ++lost_;
        return false;
    }
    ++sent_;
    return true;
}

void ReceiverChannel::register_values(uint32_t handle, uint32_t values_token)
{
    send_handle_ = handle;
    if (handle != 0)
        send_to(handle, encode_datagram({uint32_t(WM_VALUE_HANDLE), values_token, 0, 0}, {}));
}

void ReceiverChannel::register_graph(uint32_t handle)
{
    graph_handle_ = handle;
    if (handle != 0)
        send_to(handle, encode_datagram({uint32_t(WM_GRAPH_HANDLE), 1, 0, 0}, {}));
}

void ReceiverChannel::sendvaluemessage(const value_type &values)
{
    if (send_handle_ != 0)
        send_to(send_handle_, encode_datagram({uint32_t(WM_COPYDATA), station_id_, 0, 0}, encode_value_record(values)));
}

void ReceiverChannel::sendgraphmessage(const graph_value_type &sample)
{
    if (graph_handle_ != 0)
        send_to(graph_handle_, encode_datagram({uint32_t(WM_COPYDATA), station_id_, 0, 0}, encode_graph_record(sample)));
}
