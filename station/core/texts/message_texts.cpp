/*
 * Holds the one global table of texts; an index outside it reads as empty and is ignored on
 * writing.
 */
#include "core/texts/message_texts.h"

#include "core/texts/default_message_texts.h"

MessageTable Messages;

const QString &MessageTable::operator[](int index) const
{
    // Static because callers receive a reference that must outlive the call.
    static const QString empty;
    if (index < 0 || index >= count)
        return empty;
    return texts_[size_t(index)];
}

void MessageTable::set(int index, const QString &text)
{
    if (index < 0 || index >= count)
        return;
    texts_[size_t(index)] = text;
}

void MessageTable::clear(int first, int last)
{
    for (int i = std::max(first, 0); i <= last && i < count; ++i)
        texts_[size_t(i)].clear();
}

void MessageTable::assign_defaults()
{
    // Entries 501 to 600 keep their text unless a default replaces it.
    clear(0, 500);
    for (const auto &entry : default_message_texts())
        set(entry.index, QString::fromUtf8(entry.text));
}
