// A language file (.lan) applied to the windows' captions and the message
// table.
#include "core/texts/language_file.h"
#include "core/texts/message_texts.h"
#include "fuzz_input.h"

namespace {
// Reports success for every caption, radio group and item list, so no name in the file is turned
// down as unknown.
class AnyWindow : public LanguageTarget {
public:
    bool set_form_caption(const QString &, const QString &) override { return true; }
    bool set_control_caption(const QString &, const QString &, const QString &) override { return true; }
    bool set_radio_group(const QString &, const QString &, const QStringList &) override { return true; }
    bool set_items(const QString &, const QString &, const QStringList &) override { return true; }
};
} // namespace

// The first byte's parity picks unit type 0 or 1; the rest is decoded, split into lines and
// applied to a fresh message table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int unit_type = fuzz::take_choice(input, 2);
    AnyWindow target;
    MessageTable messages;
    const LanguageLoadResult r =
        apply_language_lines(split_language_file_lines(decode_language_file(input)), unit_type, target, messages);
    // The text is discarded; the call runs the wording code on whatever result came out.
    language_load_failure_text(r);
    return 0;
}
