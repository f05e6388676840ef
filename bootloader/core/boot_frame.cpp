/*
 * Builds outgoing boot frames and takes replies apart, on plain byte arrays without touching a
 * port. Commands are made as bare text and framed by build, whereas the exit frames are complete
 * as they stand and carry no "00".
 */
#include "core/boot_frame.h"

namespace boot_frame {

namespace {

QByteArray hex4(int value) { return QByteArray::number(value, 16).toUpper().rightJustified(4, '0'); }

QByteArray fixed_frame(char delimiter, const char *text)
{
    QByteArray f;
    f.append(stx).append(delimiter).append(text).append(delimiter).append(etx);
    return f;
}

} // namespace

QByteArray build(char delimiter, const QByteArray &command)
{
    QByteArray f;
    // Six bytes surround the command: STX, two delimiters, "00" and ETX, so "VG" makes a frame of
    // 8 bytes.
    f.reserve(command.size() + 6);
    f.append(stx).append(delimiter).append(command).append("00").append(delimiter).append(etx);
    return f;
}

QByteArray connect_command() { return QByteArrayLiteral("VG"); }

QByteArray erase_command(int page) { return "E" + hex4(page); }

QByteArray program_command(int page, const uint8_t *data, int size)
{
    static const char digits[] = "0123456789ABCDEF";
    // Page 64 with the single byte 0x1F gives "HP00401F".
    QByteArray c = "HP" + hex4(page);
    c.reserve(c.size() + 2 * size);
    for (int i = 0; i < size; ++i) {
        c.append(digits[data[i] >> 4]);
        c.append(digits[data[i] & 0x0F]);
    }
    return c;
}

QByteArray exit_frame_x00_controller() { return fixed_frame(controller_delimiter, "x00"); }
QByteArray exit_frame_X00_controller() { return fixed_frame(controller_delimiter, "X00"); }
QByteArray exit_frame_X00_direct() { return fixed_frame(direct_delimiter, "X00"); }

bool cut_reply(QByteArray &buffer, char delimiter)
{
    const char head[] = {stx, delimiter};
    const qsizetype start = buffer.indexOf(QByteArrayView(head, 2));
    if (start < 0)
        return false;
    // This trim stays even when the end is still missing, so a partial reply waits at the front
    // for later bytes to be appended.
    if (start > 0)
        buffer.remove(0, start);
    const char tail[] = {delimiter, etx};
    const qsizetype end = buffer.indexOf(QByteArrayView(tail, 2), 1);
    if (end < 0)
        return false;
    // Drops the ETX and whatever followed it, so a second reply already in the buffer is lost.
    buffer.truncate(end + 1);
    return true;
}

QString version_of_reply(const QByteArray &reply)
{
    // STX and the delimiter fill positions 0 and 1, so the command text starts at 2 and the
    // version at 4: "VG0123" gives "V0123".
    if (reply.size() < 4 || reply.mid(2, 2) != "VG")
        return {};
    return QStringLiteral("V") + QString::fromLatin1(reply.mid(4, 4));
}

} // namespace boot_frame
