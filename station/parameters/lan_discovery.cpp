/*
 * Builds and decodes the text datagrams of the sensor search and owns the two UDP sockets that
 * carry them. open() binds the reply socket first, because each request names that socket's port;
 * send_request() then broadcasts through the second socket. Arriving datagrams pass through
 * OnUDPReceive() to parse_discovery_reply(), which either adds a sensor to found_ or counts the
 * datagram as dropped. close() leaves found_ alone, so the replies can still be read until the
 * next open() clears them.
 */
#include "parameters/lan_discovery.h"

#include "core/hex_digit.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <algorithm>

namespace {

constexpr QByteArrayView request_magic = "vqTQ";
constexpr QByteArrayView reply_magic = "vqTA";
constexpr int address_digits = 8;
constexpr int port_digits = 4;
constexpr int type_length = 16;
constexpr int serial_length = 12;
constexpr int largest_datagram = 4097;

// The value of `count` hex digits from `from`; nothing when one is not a hex digit.
std::optional<quint32> hex_field(QByteArrayView text, qsizetype from, int count)
{
    // Length is checked for the whole field first, so a truncated reply gives nothing instead of a
    // shorter number.
    if (text.size() < from + count)
        return std::nullopt;
    quint32 value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const int digit = hex_digit_value(char16_t(static_cast<unsigned char>(text[i])));
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up four bits; the eight address digits just fill the
        // 32 bits, so "C0A80105" gives 0xC0A80105, which is 192.168.1.5.
        value = value << 4 | quint32(digit);
    }
    return value;
}

// A reply that ends early gives a shortened or empty field, so a missing type or serial number
// does not reject the sensor.
QString latin1_field(QByteArrayView text, qsizetype from, int count)
{
    if (text.size() <= from)
        return {};
    return QString::fromLatin1(text.sliced(from, std::min<qsizetype>(count, text.size() - from)));
}

} // namespace

QByteArray discovery_request(const QHostAddress &station_address, quint16 reply_port)
{
    QByteArray request = request_magic.toByteArray();
    request += QByteArray::number(station_address.toIPv4Address(), 16).rightJustified(address_digits, '0').toUpper();
    request += QByteArray::number(reply_port, 16).rightJustified(port_digits, '0').toUpper();
    request += '\n';
    return request;
}

QString DiscoveredSensor::address_text() const { return QHostAddress(address).toString(); }

std::optional<DiscoveredSensor> parse_discovery_reply(QByteArrayView datagram, const QHostAddress &sender)
{
    const qsizetype zero = datagram.indexOf('\0');
    const QByteArrayView text = zero < 0 ? datagram : datagram.first(zero);
    if (!text.startsWith(reply_magic))
        return std::nullopt;
    const qsizetype address_at = reply_magic.size();
    const qsizetype port_at = address_at + address_digits;
    const std::optional<quint32> address = hex_field(text, address_at, address_digits);
    const std::optional<quint32> port = hex_field(text, port_at, port_digits);
    // Port 0 is refused along with malformed digits, since no command connection could be made to
    // it.
    if (!address || !port || *port == 0)
        return std::nullopt;
    bool sender_is_ipv4 = false;
    const quint32 sender_address = sender.toIPv4Address(&sender_is_ipv4);
    if (!sender_is_ipv4 || sender_address != *address)
        return std::nullopt;
    DiscoveredSensor sensor;
    sensor.reply = text.toByteArray();
    sensor.address = *address;
    sensor.port = quint16(*port);
    const qsizetype type_at = port_at + port_digits;
    sensor.type = latin1_field(text, type_at, type_length);
    sensor.serial = latin1_field(text, type_at + type_length, serial_length);
    return sensor;
}

std::vector<DiscoveredSensor> sorted_unique_sensors(std::vector<DiscoveredSensor> found)
{
    // std::unique removes only neighbouring equals, so the sort has to come first. The limit is
    // applied last so that repeated replies do not use up places in the list.
    std::stable_sort(found.begin(), found.end(),
                     [](const DiscoveredSensor &a, const DiscoveredSensor &b) { return a.reply < b.reply; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const DiscoveredSensor &a, const DiscoveredSensor &b) { return a.reply == b.reply; }),
                found.end());
    if (found.size() > size_t(discovery_max_sensors))
        found.resize(size_t(discovery_max_sensors));
    return found;
}

QStringList get_local_ipv4_list()
{
    QStringList list;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                list.append(entry.ip().toString());
        }
    }
    return list;
}

LanDiscovery::LanDiscovery(QObject *parent) : QObject(parent) {}

LanDiscovery::~LanDiscovery() { close(); }

bool LanDiscovery::open(const Endpoints &endpoints, QString *error, QString *warning)
{
    close();
    endpoints_ = endpoints;
    found_.clear();
    dropped_ = 0;

    // The reply socket comes first: without it the run fails, and bound_reply_port() has no port
    // to put into the requests.
    reply_socket_ = new QUdpSocket(this);
    // Not shared: replies must reach this socket, not another program's.
    if (!reply_socket_->bind(endpoints.reply_bind, endpoints.reply_port, QAbstractSocket::DontShareAddress)) {
        // The error text is taken from the socket before close() deletes it. The code is shown as
        // eight hex digits, for example 00000008 for an address already in use.
        if (error)
            *error = QStringLiteral("Socket error %1: UDP port %2 cannot be used (%3)")
                         .arg(QString::number(quint32(reply_socket_->error()), 16).rightJustified(8, QLatin1Char('0')).toUpper())
                         .arg(endpoints.reply_port)
                         .arg(reply_socket_->errorString());
        close();
        return false;
    }
    connect(reply_socket_, &QUdpSocket::readyRead, this, &LanDiscovery::OnUDPReceive);

    // Qt enables broadcasting on every UDP socket it opens.
    broadcast_socket_ = new QUdpSocket(this);
    if (!broadcast_socket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0) && warning)
        *warning = QStringLiteral("Error creating Socket!");
    return true;
}

// Clearing the pointers makes repeated calls harmless and lets bound_reply_port(), send_request()
// and the receive loop recognise a closed run.
void LanDiscovery::close()
{
    delete reply_socket_;
    reply_socket_ = nullptr;
    delete broadcast_socket_;
    broadcast_socket_ = nullptr;
}

// Asks the socket, not endpoints_, because with reply_port 0 the system picks the port. A result
// of 0 means closed, which LanDiscoveryRun::advance() relies on.
quint16 LanDiscovery::bound_reply_port() const { return reply_socket_ ? reply_socket_->localPort() : 0; }

QStringList LanDiscovery::station_addresses() const
{
    return endpoints_.station_addresses.isEmpty() ? get_local_ipv4_list() : endpoints_.station_addresses;
}

void LanDiscovery::send_request(const QString &station_address)
{
    if (!broadcast_socket_ || !reply_socket_)
        return;
    const QByteArray request = discovery_request(QHostAddress(station_address), bound_reply_port());
    broadcast_socket_->writeDatagram(request, endpoints_.destination, endpoints_.request_port);
}

void LanDiscovery::OnUDPReceive()
{
    // The loop empties the queue, because QUdpSocket does not signal readyRead again while an
    // earlier datagram is left unread.
    while (reply_socket_ && reply_socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = reply_socket_->receiveDatagram(largest_datagram);
        std::optional<DiscoveredSensor> sensor = parse_discovery_reply(datagram.data(), datagram.senderAddress());
        if (sensor)
            found_.push_back(std::move(*sensor));
        else
            ++dropped_;
    }
}
