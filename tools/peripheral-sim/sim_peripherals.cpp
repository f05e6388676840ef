/*
 * Streams encoder counts as back-to-back frames and sends telegrams by UDP from a selectable local
 * address.
 */
#include "sim_peripherals.h"

#include <QUdpSocket>

QByteArray SimAngleEncoder::frames_for(const std::vector<int> &counts)
{
    QByteArray out;
    for (int c : counts)
        out += encoder_data_frame(c);
    return out;
}

SimToolController::~SimToolController() { delete udp_; }

bool SimToolController::send_udp(const QByteArray &datagram, quint16 station_port, const QHostAddress &from)
{
    // The socket is kept between calls and replaced only when the sender address changes, so
    // repeated datagrams share one source port.
    if (!udp_ || udp_from_ != from) {
        delete udp_;
        udp_ = new QUdpSocket;
        udp_from_ = from;
        if (!udp_->bind(from, 0))
            return false;
    }
    return udp_->writeDatagram(datagram, QHostAddress::LocalHost, station_port) == datagram.size();
}
