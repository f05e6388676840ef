#pragma once

#include "core/results/tool_controller_pairing.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The fixed-column telegram SO "A" ... SI; nullopt when it is not one or a
// field that is read is not a number.
std::optional<IvrelTelegram> parse_td(const QByteArray &telegram);
// The semicolon telegram "RS..." CR LF; nullopt for another record kind or a
// field that is not a number.
std::optional<IvrelTelegram> parse_qdl(const QByteArray &telegram);

// Cuts telegrams of the configured type out of the received bytes. Every
// complete telegram is taken at once (a chunk may hold several); an
// unfinished one waits for its rest. Bytes before a telegram start are
// dropped; a type-0 buffer without SO is emptied.
class IvrelFramer {
public:
    // Longest unfinished telegram kept; a start without an end for longer
    // than this is noise and is given up.
    static constexpr qsizetype buffer_limit = 64 * 1024;

    int type = 0;
    QByteArray ivrel_buffer;

    // Appends `chunk` and returns every telegram that is now complete, each
    // parsed (telegrams that do not parse are left out).
    std::vector<IvrelTelegram> append(const QByteArray &chunk);
    void clear() { ivrel_buffer.clear(); }
};
