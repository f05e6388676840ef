// A datagram on the LAN discovery reply port, from a sensor or anyone else,
// and the list the replies make.
#include "fuzz_input.h"
#include "parameters/lan_discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    static const QHostAddress senders[] = {QHostAddress(QStringLiteral("192.168.1.250")),
                                           QHostAddress(QStringLiteral("127.0.0.1")),
                                           QHostAddress(QStringLiteral("::ffff:192.168.1.250")),
                                           QHostAddress(QStringLiteral("255.255.255.255"))};
    const QHostAddress &sender = senders[fuzz::take_choice(input, 4)];
    // Several datagrams in one input, separated by a byte 0xFF.
    std::vector<DiscoveredSensor> found;
    for (const QByteArray &datagram : input.split('\xFF')) {
        if (const std::optional<DiscoveredSensor> sensor = parse_discovery_reply(datagram, sender)) {
            found.push_back(*sensor);
            found.push_back(*sensor);
        }
    }
    for (const DiscoveredSensor &sensor : sorted_unique_sensors(std::move(found))) {
        sensor.address_text();
        sensor.octet(0);
        sensor.octet(3);
    }
    return 0;
}
