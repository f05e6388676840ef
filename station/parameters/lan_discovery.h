#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QUdpSocket;

// LAN sensor discovery: the station broadcasts a request naming one of its
// addresses and its reply port; every sensor on the network answers with its
// address, command port, type and serial number.
//
// Request (17 bytes): "vqTQ", the station's IPv4 address as 8 upper-case hex
// digits (first octet first), the reply port as 4 hex digits, LF.
// Reply: "vqTA", the sensor's address (8 hex digits), its TCP command port
// (4 hex digits), the type (16 characters), the serial number (12).

inline constexpr quint16 discovery_request_port = 9000;
inline constexpr quint16 discovery_reply_port = 9001;
// The "LAN Sensors" list holds at most this many sensors.
inline constexpr int discovery_max_sensors = 255;

QByteArray discovery_request(const QHostAddress &station_address, quint16 reply_port);

// One sensor as its reply describes it.
struct DiscoveredSensor {
    QByteArray reply; // the reply text, which orders the list
    quint32 address = 0;
    quint16 port = 0;
    QString type;
    QString serial;

    QString address_text() const; // dotted decimal
    int octet(int n) const { return int((address >> (24 - 8 * n)) & 0xFF); } // n = 0..3
};

// The reply text up to its first zero byte, when it is a sensor's answer
// whose address and port fields are hexadecimal and whose claimed address is
// the sender's own. Anything else (another datagram on the port, a damaged
// reply, a reply naming another host) gives nothing: a sensor chosen from
// the list becomes the station's connection target.
std::optional<DiscoveredSensor> parse_discovery_reply(QByteArrayView datagram, const QHostAddress &sender);

// Sorted by reply text (which orders by the address digits), equal replies
// (a sensor answers both copies of the request) listed once, at most
// discovery_max_sensors.
std::vector<DiscoveredSensor> sorted_unique_sensors(std::vector<DiscoveredSensor> found);

// Every IPv4 address of this computer's interfaces that are up, loopback
// excluded, in dotted decimal.
QStringList get_local_ipv4_list();

// One discovery run's sockets and replies. Where requests go and replies come
// in can be changed (a test runs a simulated sensor on loopback); the
// defaults are the network-wide broadcast to port 9000 and replies on 9001.
class LanDiscovery : public QObject {
    Q_OBJECT
public:
    struct Endpoints {
        QHostAddress destination = QHostAddress(QHostAddress::Broadcast);
        quint16 request_port = discovery_request_port;
        QHostAddress reply_bind = QHostAddress(QHostAddress::AnyIPv4);
        quint16 reply_port = discovery_reply_port; // 0: any free port, named in the requests
        // Addresses the requests name; empty: get_local_ipv4_list().
        QStringList station_addresses;
    };

    explicit LanDiscovery(QObject *parent = nullptr);
    ~LanDiscovery() override;

    // Binds the reply socket and opens the broadcast socket. False, with the
    // reason, when the reply socket cannot be bound: no reply could arrive.
    // A broadcast socket that cannot be opened or set up is reported in
    // `warning` and the run goes on (replies may still come).
    bool open(const Endpoints &endpoints, QString *error, QString *warning);
    void close();
    quint16 bound_reply_port() const;

    // The addresses the requests name, in order.
    QStringList station_addresses() const;
    // Sends one request naming `station_address`; send errors are ignored.
    void send_request(const QString &station_address);

    // Reads every waiting datagram; accepted replies join found_sensors.
    void OnUDPReceive();
    const std::vector<DiscoveredSensor> &found_sensors() const { return found_; }
    int dropped() const { return dropped_; }

private:
    Endpoints endpoints_;
    QUdpSocket *reply_socket_ = nullptr;
    QUdpSocket *broadcast_socket_ = nullptr;
    std::vector<DiscoveredSensor> found_;
    int dropped_ = 0;
};
