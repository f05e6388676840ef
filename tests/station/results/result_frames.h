#pragma once

#include <QByteArray>
#include <initializer_list>
#include <tuple>

// A result dataset of `length` bytes: SO, "A", fields right-aligned at their
// 1-based columns (first, width, text), SI last.
inline QByteArray result_frame(int length, std::initializer_list<std::tuple<int, int, QByteArray>> fields)
{
    QByteArray f(length, ' ');
    f[0] = 0x0E;
    f[1] = 'A';
    f[length - 1] = 0x0F;
    for (const auto &[first, width, text] : fields) {
        const QByteArray aligned = text.rightJustified(width, ' ');
        for (int i = 0; i < width && first - 1 + i < length - 1; ++i)
            f[first - 1 + i] = aligned[i];
    }
    return f;
}
