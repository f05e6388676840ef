#pragma once

#include <QByteArray>
#include <QList>

#include <string_view>
#include <vector>

// The lines of a text file written by the station or its peers: LF or CR LF
// ends a line; the break after the last line does not add an empty one.
inline QList<QByteArray> split_text_lines(const QByteArray &data)
{
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines of a file that may also end its lines with a CR alone (files
// edited by hand on other systems), as views into `bytes`.
inline std::vector<std::string_view> split_lines_any_break(const QByteArray &bytes)
{
    std::vector<std::string_view> lines;
    const char *data = bytes.constData();
    const size_t n = size_t(bytes.size());
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(data + start, i - start);
            if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.emplace_back(data + start, n - start);
    return lines;
}
