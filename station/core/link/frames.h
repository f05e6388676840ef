#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

// Control bytes that open and close the sensor's frames.
namespace frame_byte {
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char BEL = 0x07;
constexpr char BS = 0x08;
constexpr char SO = 0x0E;
constexpr char SI = 0x0F;
} // namespace frame_byte

// Text that comes from outside the station (scan codes, parameter texts,
// parameter files) must never carry a byte that the sensor would take as a
// frame boundary: every byte below 0x20 and DEL becomes "?", the same mark
// the code page uses for a character it cannot hold.
QByteArray frame_safe_bytes(QByteArrayView text);

// The 8-bit sum of the bytes, as two upper-case hexadecimal digits.
QByteArray checksum_hex(QByteArrayView text);

// STX, the command text, its checksum, ETX. The text is taken as bytes in the
// sensor's code page (see windows1252.h for texts typed by the operator).
QByteArray command_frame(QByteArrayView command_text);

// The raw handshake frames of a serial connect; "00" stands where a queued
// command carries its checksum. They never pass through the command ring.
QByteArray probe_frame();       // STX "SG00" ETX
QByteArray reset_frame();       // STX "XX00" ETX

// The LAN stream set-up: SOH "SP", both UDP ports as 4 upper-case hex digits,
// EOT; no checksum, no answer.
QByteArray stream_setup_frame(int graph_port, int results_port);

// Upper-case hexadecimal with exactly `digits` digits of the value's low bits
// (negative values as their two's complement).
QByteArray hex_digits(uint32_t value, int digits);

// Command texts of the protocol.
QByteArray param_read_command(char table_letter, int number);            // "PG"/"CG" + 4 hex
QByteArray param_write_command(char table_letter, int number, int32_t value); // "PS"/"CS" + 4 + 8 hex
// Text parameters: the first 16 characters of an already padded text, in the
// sensor's code page, control bytes replaced.
QByteArray param_text_write_command(char table_letter, int number, const QString &text);

// The display frame for a LAN sensor (ENQ .. BEL) in the sensor's code page.
// Its fields carry texts from outside (scan codes, message texts): any frame
// boundary byte between the opening ENQ and the closing BEL becomes "?", so
// the sensor never sees a frame end early; TAB separators stay. Empty when
// the text is not an ENQ .. BEL frame.
QByteArray display_frame_bytes(const QString &frame);
