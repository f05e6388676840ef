#pragma once

#include <span>

struct DefaultMessageText {
    int index;
    const char *text; // UTF-8
};

// Every default text of the message table, in index order.
std::span<const DefaultMessageText> default_message_texts();
