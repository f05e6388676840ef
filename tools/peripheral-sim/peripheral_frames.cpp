/*
 * Builds complete wire frames for simulated devices; each builder depends on its arguments alone
 * and keeps no state. Offsets in the code count from 0, the documented positions from 1.
 */
#include "peripheral_frames.h"

#include <QList>

QByteArray encoder_data_frame(int count, char filler)
{
    QByteArray f(56, filler);
    f[0] = char(0xAA);
    f[1] = char(0x38);
    // Keeps the low 16 bits: 300 (0x012C) goes out as 2C 01, and -1 as FF FF.
    const auto c = uint16_t(count);
    f[23] = char(c & 0xFF);
    f[24] = char(c >> 8);
    f[54] = '\r';
    f[55] = '\n';
    return f;
}

namespace {
// Right-aligned number text in a field of `width`, 1-based first position.
void put(QByteArray &t, int first_position, int width, const QByteArray &text)
{
    // Longer text is cut to `width`, so a large number cannot shift the columns behind it.
    const QByteArray field = text.rightJustified(width, ' ', true);
    t.replace(first_position - 1, width, field);
}
} // namespace

QByteArray td_telegram(const TdValues &v)
{
    // Positions 1..271 are the fields, 272 the SI.
    QByteArray t(272, ' ');
    t[0] = 0x0E;
    t[1] = v.kind;
    put(t, 19, 4, QByteArray::number(v.result));
    put(t, 27, 10, QByteArray::number(v.torque, 'f', 4));
    put(t, 37, 11, QByteArray::number(v.angle, 'f', 2));
    for (int i = 0; i < 8; ++i) {
        // Steps lie 28 positions apart; the last angle (i = 7) fills 261..271, right up to the SI.
        put(t, 55 + 28 * i, 10, QByteArray::number(v.step_torque[size_t(i)], 'f', 4));
        put(t, 65 + 28 * i, 11, QByteArray::number(v.step_angle[size_t(i)], 'f', 2));
    }
    t[271] = 0x0F;
    return t;
}

QByteArray qdl_telegram(const QByteArray &kind, const QByteArray &partno, const QByteArray &torque_hundredths,
                        const QByteArray &angle)
{
    QList<QByteArray> fields(30);
    fields[0] = kind;
    fields[1] = "1";
    fields[2] = partno;
    for (int i = 3; i < 30; ++i)
        if (fields[i].isEmpty())
            fields[i] = QByteArray::number(i);
    // Set after the loop, which has filled these two with their own index.
    fields[20] = torque_hundredths;
    fields[28] = angle;
    return fields.join(';') + "\r\n";
}
