#pragma once

#include <QByteArray>
#include <cstdio>
#include <string>

// Builds graph sample frames the way the sensor sends them: fixed,
// right-aligned text columns between ACK and BS; 45 bytes without speed and
// power, 66 bytes with.
namespace curves_test {

struct FrameFields {
    std::string torque = "0.000";
    std::string channel2 = "0.000";
    std::string angle = "0.0";
    char code = '0';
    int flags = 0;
    int sequence = 0;
    bool with_speed = false; // speed and power: a 66-byte frame
    std::string speed;
    std::string power = "0.0";
};

inline std::string right(const std::string &text, size_t width)
{
    return text.size() >= width ? text.substr(0, width) : std::string(width - text.size(), ' ') + text;
}

inline QByteArray frame(const FrameFields &f)
{
    char hex[8];
    std::string s;
    s += '\x06';
    s += ' ';
    s += right(f.torque, 10);
    s += right(f.channel2, 10);
    s += right(f.angle, 11);
    s += f.code;
    std::snprintf(hex, sizeof hex, "%02X", f.flags & 0xFF);
    s += hex;
    s += "    ";
    std::snprintf(hex, sizeof hex, "%04X", f.sequence & 0xFFFF);
    s += hex;
    if (f.with_speed) {
        s += right(f.speed, 10);
        s += right(f.power, 11);
    }
    s += '\x08';
    return QByteArray::fromStdString(s);
}

inline QByteArray idle(int sequence, bool with_speed = false)
{
    FrameFields f;
    f.torque = "IDLE      ";
    f.sequence = sequence;
    if (with_speed)
        f.with_speed = true, f.speed = "--        ";
    return frame(f);
}

} // namespace curves_test
