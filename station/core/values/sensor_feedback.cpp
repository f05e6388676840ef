/*
 * Decides what the operator hears and sees after a record: sounds, error text, error dialog and
 * the message for a display. Sounds depend on changes, so on_record() must get the records in
 * order, as it compares each with the one before; the other functions keep no state.
 */
#include "core/values/sensor_feedback.h"

#include "core/texts/message_texts.h"

namespace {
constexpr int running_code = 1;
constexpr uint32_t blue = 0x0000FF;
constexpr uint32_t red = 0xFF0000;
constexpr uint32_t white = 0xFFFFFF;

// Slots 100..299 hold sensor error texts; 300 and up are grid headers and
// live result texts.
constexpr int first_error_slot = 100;
constexpr int last_error_slot = 299;
} // namespace

std::vector<FeedbackSound> ResultSounds::on_record(int32_t result_word, int limit_flags, const SoundSettings &s)
{
    std::vector<FeedbackSound> sounds;
    const int code = result_word & 0x0FFF;
    const int previous = last_trigger_result & 0x0FFF;
    // Sounds when code 1 ends: 1 to 0 gives ok, 1 to 5 gives not_ok, while 5 to 0 is silent.
    if (code != previous && previous == running_code) {
        if (code == 0 && s.play_ok_sound > 0)
            sounds.push_back(FeedbackSound::ok);
        else if (code > 1 && s.play_not_ok_sound > 0)
            sounds.push_back(FeedbackSound::not_ok);
    }
    last_trigger_result = result_word;

    const bool below_now = limit_flags & 0x1000;
    const bool above_now = limit_flags & 0x2000;
    // A limit sounds when its bit goes from 0 to 1, not while it stays set.
    if (below_now && !(last_min_max_result & 0x1000) && s.play_min_sound > 0)
        sounds.push_back(FeedbackSound::below_minimum);
    if (above_now && !(last_min_max_result & 0x2000) && s.play_max_sound > 0)
        sounds.push_back(FeedbackSound::above_maximum);
    // Stored even with the sounds off, so switching them on while a limit is exceeded stays
    // silent.
    last_min_max_result = limit_flags;
    return sounds;
}

QString sensor_error_text(int error_code)
{
    // Code 5 reads slot 105 and 0x105 reads slot 205. 0x163 reaches the last slot, 299; 0x164
    // becomes "error 0x0164".
    const int slot = error_code < 0x100 ? 100 + error_code : 200 + (error_code - 0x100);
    if (error_code <= 0 || slot < first_error_slot || slot > last_error_slot)
        return QStringLiteral("error 0x") + QString::number(uint(error_code) & 0xFFFFu, 16).toUpper().rightJustified(4, '0');
    return Messages[slot];
}

std::optional<ErrorDialogRequest> error_dialog_for(int error_code, int supervisor)
{
    if (error_code == 0)
        return std::nullopt;
    ErrorDialogRequest r;
    r.text = sensor_error_text(error_code);
    r.font_rgb = white;
    if (error_code < 0x100) {
        r.background_rgb = blue;
        r.form_type = 0;
        r.show_clear = false;
    } else {
        r.background_rgb = red;
        r.form_type = 1;
        r.show_clear = supervisor > 1;
    }
    return r;
}

QString build_display_message(const DisplayMessageInputs &in)
{
    const QChar tab('\t');
    QString s;
    s += QChar(0x05);
    s += 'S';
    // The fields carry no names, so their order is the format; each ends in a tab, the last one
    // too.
    s += in.actual + tab;
    s += in.peak + tab;
    // Six hex digits with leading zeros, so green is sent as 00FF00.
    s += QStringLiteral("%1").arg(in.result_rgb & 0xFFFFFFu, 6, 16, QChar('0')).toUpper() + tab;
    s += in.result_text + tab;
    s += in.scan_code + tab;
    s += in.num_of_results + tab;
    s += in.disp_message.left(110) + tab;
    s += QChar(0x07);
    return s;
}
