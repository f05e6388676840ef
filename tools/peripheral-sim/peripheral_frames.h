#pragma once

#include <QByteArray>
#include <array>

// Wire forms of the simulated peripherals.

// The encoder's 56-byte position frame: AA 38, the count little-endian at
// bytes 24/25 (counted from 1), CR LF at 55/56; `filler` fills the rest.
QByteArray encoder_data_frame(int count, char filler = 0);

// The maker's screwdriver controller telegram (fixed columns, SO ... SI).
struct TdValues {
    int result = 0;
    double torque = 0;
    double angle = 0;
    std::array<double, 8> step_torque{};
    std::array<double, 8> step_angle{};
    char kind = 'A';
};
QByteArray td_telegram(const TdValues &v);

// The semicolon telegram: kind ("RSIO"/"RSNO"), part number in field 2,
// torque in hundredths in field 20, angle in field 28, CR LF.
QByteArray qdl_telegram(const QByteArray &kind, const QByteArray &partno, const QByteArray &torque_hundredths,
                        const QByteArray &angle);
