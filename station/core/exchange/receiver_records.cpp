/*
 * Turns records into fixed little-endian layouts, puts a header of four 32-bit fields before them
 * and takes such datagrams apart again, so the bytes do not depend on the machine's byte order.
 */
#include "core/exchange/receiver_records.h"

#include <QtEndian>
#include <cstring>

namespace {

void put_double(QByteArray &out, int offset, double v)
{
    // The bit pattern is copied unchanged: 1.0 goes out as six zero bytes, then F0 and 3F.
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<quint64>(bits, out.data() + offset);
}

} // namespace

QByteArray encode_value_record(const value_type &v)
{
    QByteArray out(value_record_size, '\0');
    put_double(out, 0, v.torque);
    put_double(out, 8, v.angle);
    put_double(out, 16, v.speed);
    put_double(out, 24, v.power);
    put_double(out, 32, v.ext_torque);
    return out;
}

// Six doubles fill bytes 0 to 47 and the 16-bit `inword` follows at 48.
QByteArray encode_graph_record(const graph_value_type &g)
{
    QByteArray out(graph_record_size, '\0');
    put_double(out, 0, g.trq1);
    put_double(out, 8, g.trq2);
    put_double(out, 16, g.ang1);
    put_double(out, 24, g.tim1);
    put_double(out, 32, g.spd);
    put_double(out, 40, g.pwr);
    qToLittleEndian<quint16>(g.inword, out.data() + 48);
    return out;
}

QByteArray encode_datagram(const ReceiverDatagramHeader &h, const QByteArray &payload)
{
    QByteArray out(receiver_header_size, '\0');
    qToLittleEndian<quint32>(h.message, out.data());
    qToLittleEndian<quint32>(h.wparam, out.data() + 4);
    qToLittleEndian<quint32>(h.dw_data, out.data() + 8);
    // The length is taken from the payload itself; h.length is not used.
    qToLittleEndian<quint32>(uint32_t(payload.size()), out.data() + 12);
    return out + payload;
}

// With a stated length of 40, 30 bytes after the header give false, while 45 give a payload of 40
// and the rest is ignored. When the payload is short, *h is already filled but *payload is
// untouched.
bool decode_datagram(const QByteArray &d, ReceiverDatagramHeader *h, QByteArray *payload)
{
    if (d.size() < receiver_header_size)
        return false;
    h->message = qFromLittleEndian<quint32>(d.constData());
    h->wparam = qFromLittleEndian<quint32>(d.constData() + 4);
    h->dw_data = qFromLittleEndian<quint32>(d.constData() + 8);
    h->length = qFromLittleEndian<quint32>(d.constData() + 12);
    if (d.size() - receiver_header_size < qsizetype(h->length))
        return false;
    *payload = d.mid(receiver_header_size, qsizetype(h->length));
    return true;
}
