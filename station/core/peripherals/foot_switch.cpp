/*
 * Brings joystick polls and MIDI messages down to the same press and release calls, which emit the
 * signal chosen by footswitch_mode. The free functions prepare keyboard output:
 * keyboard_output_text formats one value and ends it with CR, and keyboard_inputs turns that text
 * into key presses with CR as the Return key.
 */
#include "core/peripherals/foot_switch.h"

#include "core/values/units.h"

#include <QList>

FootSwitchKind foot_switch_kind(const QString &footswitch)
{
    if (footswitch == QLatin1String("-") || footswitch.isEmpty())
        return FootSwitchKind::None;
    if (footswitch == joystick_foot_switch_name)
        return FootSwitchKind::Joystick;
    return FootSwitchKind::Midi;
}

void FootSwitch::poll_joystick(bool any_button_down)
{
    // The flag holds the state of the last poll: down, down, up gives one press and one release.
    // MIDI messages neither read nor change it.
    if (any_button_down && !footswitch_triggered) {
        footswitch_triggered = true;
        press();
    } else if (!any_button_down && footswitch_triggered) {
        release();
        footswitch_triggered = false;
    }
}

void FootSwitch::midi_message(const std::vector<unsigned char> &m)
{
    // The length is checked first, so a short message is ignored before its missing bytes could be
    // read.
    if (m.size() < 3 || m[0] != 0xB0 || m[1] != 1)
        return;
    if (m[2] == 0x7F)
        press();
    else
        release();
}

void FootSwitch::press()
{
    switch (settings.footswitch_mode) {
    case footswitch_input_0:
    case footswitch_input_1:
        // The mode is also the bit number: mode 0 gives 0x0001, mode 1 gives 0x0002.
        emit digital_input(uint16_t(1u << settings.footswitch_mode), true);
        break;
    case footswitch_add_curve:
        emit add_curve();
        break;
    case footswitch_keyboard:
        emit keyboard_output();
        break;
    default:
        break;
    }
}

void FootSwitch::release()
{
    if (settings.footswitch_mode == footswitch_input_0 || settings.footswitch_mode == footswitch_input_1)
        emit digital_input(uint16_t(1u << settings.footswitch_mode), false);
}

QString keyboard_output_text(int item, int decimal, const KeyboardOutputValues &in)
{
    const all_values_type &v = in.values;
    // Calling an empty std::function would throw, so without torque_text the value is formatted
    // here.
    auto torque = [&](double x) { return in.torque_text ? in.torque_text(x) : fixed(10, 3, x); };
    auto ext = [&](double x) { return get_ext_torque_string_value(x, in.ext_unit_factor, in.ext_digits); };
    QString text;
    switch (item) {
    case 0: text = torque(v.act_torque); break;
    case 1: text = torque(v.max_torque); break;
    case 2: text = torque(v.avg_torque); break;
    case 3: text = fixed(8, 1, v.angle); break;
    // Types the low 12 bits in decimal: 0x1003 comes out as "3".
    case 4: text = QString::number(v.Result & 0xFFF); break;
    case 5: text = v.result_string; break;
    case 6: text = fixed(10, 2, v.act_speed); break;
    case 7: text = fixed(10, 2, v.max_speed); break;
    case 8: text = fixed(10, 2, v.min_speed); break;
    case 9: text = fixed(10, 2, v.avg_speed); break;
    case 10: text = fixed(10, 3, v.act_power); break;
    case 11: text = fixed(10, 3, v.max_power); break;
    case 12: text = fixed(10, 3, v.min_power); break;
    case 13: text = fixed(10, 3, v.avg_power); break;
    case 14: text = fixed(10, 3, v.angle_from_trigger); break;
    case 15: text = ext(v.act_ostral); break;
    case 16: text = ext(v.max_ostral); break;
    case 17: text = ext(v.min_ostral); break;
    case 18: text = ext(v.avg_ostral); break;
    default: break;
    }
    if (decimal == 1 && item != 5)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    // An unknown item leaves the text empty, so just the Return key is typed.
    return text + QLatin1Char('\r');
}

std::vector<KeyInput> keyboard_inputs(const QString &text)
{
    std::vector<KeyInput> out;
    // UCS-4 joins surrogate pairs, so a character outside the 16-bit range gives one down and one
    // up instead of two halves. "5.2" with its CR gives eight inputs.
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\r') {
            out.push_back({true, false, 0});
            out.push_back({true, true, 0});
        } else {
            out.push_back({false, false, c});
            out.push_back({false, true, c});
        }
    }
    return out;
}
