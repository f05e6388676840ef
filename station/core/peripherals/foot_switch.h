#pragma once

#include "core/values/live_values.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The joystick foot switch's type name in the setting `footswitch`.
inline const QString joystick_foot_switch_name = QStringLiteral("vq-RxKSW");

enum class FootSwitchKind { None, Joystick, Midi };
// "-" none, the joystick type name, any other text a MIDI device's name.
FootSwitchKind foot_switch_kind(const QString &footswitch);

// What a press does (`footswitch_mode`): sets digital input 0 or 1 while
// held, adds the curve to the export set, or types the chosen value.
enum FootSwitchMode : int {
    footswitch_input_0 = 0,
    footswitch_input_1 = 1,
    footswitch_add_curve = 2,
    footswitch_keyboard = 3,
};

// Foot-switch settings (ini sections options / Options).
struct FootSwitchSettings {
    QString footswitch = QStringLiteral("-");
    int footswitch_mode = footswitch_input_0; // FootSwitchMode
    int footswitch_kb_item = 1;
    int footswitch_kb_decimal = 0; // 1: "," as decimal mark
};

// The press and release logic of both foot-switch kinds; what a press or
// release does goes out as a signal.
class FootSwitch : public QObject {
    Q_OBJECT
public:
    FootSwitchSettings settings;
    bool footswitch_triggered = false;

    // Joystick poll, once per tick: acts on the edges only, so a held switch
    // acts once.
    void poll_joystick(bool any_button_down);
    // One MIDI message: control change on channel 1 (B0) for controller 1;
    // 127 presses (every such message acts), any other value releases.
    void midi_message(const std::vector<unsigned char> &message);

    void press();
    void release();

signals:
    // Digital input `bit` (of digital_in_changed) held on or let go.
    void digital_input(uint16_t bit, bool on);
    // The curve goes into the export set (the curve series button).
    void add_curve();
    // The chosen value is to be typed.
    void keyboard_output();
};

// What keyboard output types for an item.
struct KeyboardOutputValues {
    all_values_type values;
    std::function<QString(double)> torque_text; // get_torque_string_value
    double ext_unit_factor = 1;
    int ext_digits = 0;
};
// The text of item `item` ("" for an unknown item), with "," for "." when
// `decimal` is 1 (not for the result text, item 5), followed by CR.
QString keyboard_output_text(int item, int decimal, const KeyboardOutputValues &in);

// One key input for the system: a Unicode character or the Return key.
struct KeyInput {
    bool is_return = false;
    bool key_up = false;
    char32_t code = 0; // Unicode character (not for Return)
    bool operator==(const KeyInput &) const = default;
};
// Two inputs (down, up) per character; CR becomes the Return key.
std::vector<KeyInput> keyboard_inputs(const QString &text);
