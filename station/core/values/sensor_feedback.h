#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// What the station does with the error code, result word and limit flags of
// each status record: result and limit sounds, the error dialog, and the
// display message mirrored to a LAN sensor.

enum class FeedbackSound { ok, not_ok, below_minimum, above_maximum };

struct SoundSettings {
    int play_ok_sound = 1;
    int play_not_ok_sound = 1;
    int play_min_sound = 0;
    int play_max_sound = 0;
};

// Edge detection over consecutive records. Its memory outlives connections.
class ResultSounds {
public:
    // Sounds to play for this record, in order.
    std::vector<FeedbackSound> on_record(int32_t result_word, int limit_flags, const SoundSettings &settings);

    int32_t last_trigger_result = 0;
    int last_min_max_result = 0;
};

struct ErrorDialogRequest {
    QString text;
    uint32_t background_rgb = 0;
    uint32_t font_rgb = 0;
    int form_type = 0;
    bool show_clear = false;
};

// The error dialog for a sensor error code; nullopt for code 0.
std::optional<ErrorDialogRequest> error_dialog_for(int error_code, int supervisor);

// Text of a sensor error code. Codes whose slot would fall outside the error
// slots of the message table get a generic "error 0x…" text.
QString sensor_error_text(int error_code);

struct DisplayMessageInputs {
    QString actual;       // xLabel1
    QString peak;         // xLabel2
    uint32_t result_rgb = 0;
    QString result_text;  // xlb_result
    QString scan_code;    // xlb_scancode
    QString num_of_results; // xlb_num_of_results
    QString disp_message; // text of the open message box, empty when closed
};

// ENQ "S" actual TAB peak TAB RRGGBB TAB result TAB scan TAB count TAB message TAB BEL.
QString build_display_message(const DisplayMessageInputs &in);
