#include "core/link/param_answers.h"

#include "core/hex_digit.h"
#include "core/platform/windows1252.h"

#include <optional>

namespace {
// Exactly the given hex digits, nothing else (no blanks, no sign).
std::optional<uint32_t> read_hex(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    uint32_t v = 0;
    for (const char c : digits) {
        const int d = hex_digit_value(char16_t(static_cast<unsigned char>(c)));
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | uint32_t(d);
    }
    return v;
}

constexpr qsizetype header_size = 7;  // STX, two letters, four digits
constexpr qsizetype trailer_size = 3; // two checksum characters, ETX
} // namespace

ParamAnswerOutcome parse_param_answer(ParamTable &table, QByteArrayView frame)
{
    if (frame.size() < header_size + trailer_size)
        return {};
    const std::optional<uint32_t> number = read_hex(frame.sliced(3, 4));
    if (!number)
        return {};
    const QByteArrayView payload = frame.sliced(header_size, frame.size() - header_size - trailer_size);

    if (*number == param_list_number) {
        // Groups of four digits while four remain; a shorter rest names no
        // number and costs the sensor none of the others. A damaged group
        // reads as 0, so one bad character loses one entry, not all of them.
        ParamAnswerOutcome outcome{true, 0};
        ParamTable::size_type n = 0;
        std::array<bool, param_count> listed{};
        for (qsizetype at = 0; payload.size() - at >= 4; at += 4) {
            const std::optional<uint32_t> listed_number = read_hex(payload.sliced(at, 4));
            if (!listed_number)
                ++outcome.damaged_groups;
            const uint32_t entry = listed_number.value_or(0);
            if (entry < uint32_t(param_count)) // higher numbers name no entry
                listed[entry] = true;
        }
        for (Param_t &p : table)
            p.implemented = listed[n++];
        return outcome;
    }
    if (*number < uint32_t(first_text_param)) {
        if (payload.size() < 24)
            return {};
        const auto value = read_hex(payload.sliced(0, 8));
        const auto min = read_hex(payload.sliced(8, 8));
        const auto max = read_hex(payload.sliced(16, 8));
        if (!value || !min || !max)
            return {};
        Param_t &p = table[*number];
        p.Value = p.original_value = int32_t(*value);
        p.min = int32_t(*min);
        p.max = int32_t(*max);
        return {true, 0};
    }
    if (*number <= uint32_t(last_text_param)) {
        Param_t &p = table[*number];
        p.text = p.original_text = from_windows1252(payload);
        return {true, 0};
    }
    return {};
}
