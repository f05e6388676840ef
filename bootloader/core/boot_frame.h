#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// Boot frames: STX, delimiter, command text, "00", delimiter, ETX. Replies
// have the same form. The delimiter tells the path: $11 straight to the boot
// device, $10 through a TD spindle acting as controller.
namespace boot_frame {

constexpr char stx = 0x02;
constexpr char etx = 0x03;
constexpr char direct_delimiter = 0x11;
constexpr char controller_delimiter = 0x10;

inline char delimiter_for(bool through_controller) { return through_controller ? controller_delimiter : direct_delimiter; }

QByteArray build(char delimiter, const QByteArray &command);

QByteArray connect_command();                 // "VG"
QByteArray erase_command(int page);           // "E" + page
QByteArray program_command(int page, const uint8_t *data, int size); // "HP" + page + data in hex

// Fixed exit frames (7 bytes each), sent whatever the current delimiter.
QByteArray exit_frame_x00_controller();
QByteArray exit_frame_X00_controller();
QByteArray exit_frame_X00_direct();

// Cuts the first complete reply out of `buffer`: drops everything before the
// first STX + delimiter, then keeps the buffer up to and including the first
// delimiter that is followed by ETX. True when a reply was cut; the buffer
// then holds exactly the reply (STX to the closing delimiter).
bool cut_reply(QByteArray &buffer, char delimiter);

// The boot loader version a "VG" reply carries ("V" + characters 5 to 8), or
// an empty string when the reply is no "VG" reply.
QString version_of_reply(const QByteArray &reply);

} // namespace boot_frame
