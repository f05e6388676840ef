#include "core/default_message_texts.h"

namespace {
// Filled from the station's text catalogue.
constexpr DefaultMessageText texts[] = {
    {0, "Connection to Sensor lost!"},
};
} // namespace

std::span<const DefaultMessageText> default_message_texts() { return texts; }
