// The foot switch driven through its input layers: SDL joystick events and
// RtMidi messages reach the press and release actions; keyboard output texts.
#include "core/peripherals/foot_switch.h"
#include "app/main_window.h"
#include "core/peripherals/midi_input.h"
#include "core/comport/com_port.h"
#include "core/peripherals/station_peripherals.h"
#include "core/settings/station_settings.h"
#include "core/station.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <thread>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

// Puts the event on SDL's queue and nothing more; the tests call station.tick() before they look
// for its effect. The ASSERT inside this helper ends only the helper, so after a failed push the
// calling test still runs on.
void push_joystick_button(int joystick, int button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = joystick;
    e.jbutton.button = Uint8(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The station's foot switch, without a window: a press acts through the
// station's signals and the poll's digital inputs.
struct FootSwitchStation : ::testing::Test {
    // Declared before the station, which is built from it. The tests change these settings after
    // construction and expect the station to follow them.
    StationSettings settings;
    Station station{settings};
    StationPeripherals &peripherals = station.peripherals();
    QSignalSpy typed{&station, &Station::keyboard_text};
    QSignalSpy curves{&peripherals.foot_switch, &FootSwitch::add_curve};

    // Mode and switch name have to be set before the tick, because that tick starts the joystick
    // layer according to them.
    void joystick_mode(int mode)
    {
        settings.footswitch = "vq-RxKSW";
        settings.footswitch_mode = mode;
        station.tick(); // starts the joystick layer
        ASSERT_TRUE(peripherals.joystick.started()) << SDL_GetError();
    }
    void midi_mode(int mode)
    {
        settings.footswitch = "Pedal USB MIDI";
        settings.footswitch_mode = mode;
    }
    // Runs the event loop after the injection, so that a queued delivery has acted by the time the
    // caller checks the result.
    void midi(std::vector<unsigned char> m)
    {
        peripherals.MidiInput1->inject(m);
        QCoreApplication::processEvents();
    }
    int32_t digital_inputs() const { return station.link.digital_in_changed; }
};

// The joystick path acts on the change from up to down: one press held over 200 ticks gives one
// text, not 200.
TEST_F(FootSwitchStation, HoldingTheJoystickSwitchTypesOneValue)
{
    joystick_mode(3);
    settings.footswitch_kb_item = 2; // the average torque
    push_joystick_button(3, 5, true);
    for (int tick = 0; tick < 200; ++tick)
        station.tick();
    ASSERT_EQ(typed.count(), 1);
    EXPECT_TRUE(typed.at(0).at(0).toString().endsWith("\r"));
    push_joystick_button(3, 5, false);
    station.tick();
    // Another joystick and another button count as the same foot switch. The release before it
    // typed nothing, so the second text comes from this press.
    push_joystick_button(0, 0, true);
    station.tick();
    EXPECT_EQ(typed.count(), 2);
}

// The operator's inputs and the pedal's share one bit mask. Toggling input 4 gives 1 << 4 = 0x10,
// mode 1 adds 0x02 while a button is down, together 0x12; after the last release 0x10 must remain.
TEST_F(FootSwitchStation, JoystickDrivesDigitalInputWhileHeld)
{
    joystick_mode(1);
    station.link.toggle_digital_input(4); // wanted by the operator, kept by the joystick
    push_joystick_button(15, 2, true);
    push_joystick_button(15, 3, true);
    station.tick();
    EXPECT_EQ(digital_inputs(), 0x12);
    push_joystick_button(15, 2, false);
    station.tick();
    EXPECT_EQ(digital_inputs(), 0x12); // another button still down
    push_joystick_button(15, 3, false);
    station.tick();
    EXPECT_EQ(digital_inputs(), 0x10);
}

// The status byte 0xB0 is a control change on channel 1, followed by the controller number and its
// value. In mode 0 a press sets bit 0 of the digital inputs and a release clears it.
TEST_F(FootSwitchStation, MidiControlChange127OnChannel1PressesAndOtherValuesRelease)
{
    midi_mode(0);
    midi({0xB0, 1, 127});
    EXPECT_EQ(digital_inputs(), 1);
    midi({0xB0, 1, 0});
    EXPECT_EQ(digital_inputs(), 0);
    // Channel 2, controller 7 and note messages do nothing.
    midi({0xB1, 1, 127});
    // The inputs are 0 before these messages, so one wrongly taken as a press would show up as 1.
    midi({0xB0, 7, 127});
    midi({0x90, 1, 127});
    EXPECT_EQ(digital_inputs(), 0);
}

// Unlike the held joystick button, a second 127 without a release between them acts again, so two
// messages add two curves.
TEST_F(FootSwitchStation, MidiActsOnEveryPressWithoutEdgeDetection)
{
    midi_mode(2);
    midi({0xB0, 1, 127});
    midi({0xB0, 1, 127});
    EXPECT_EQ(curves.count(), 2);
    midi_mode(3);
    midi({0xB0, 1, 127});
    // The value 64 is a release although it is not 0, so mode 3 still has typed just one text.
    midi({0xB0, 1, 64});
    EXPECT_EQ(typed.count(), 1);
}

TEST_F(FootSwitchStation, MidiMessagesFromAnotherThreadArriveOnTheMainThread)
{
    midi_mode(0);
    // Calls inject() directly, since midi() would also run the event loop and hide the hand-over
    // between the threads.
    std::thread sender([&] { peripherals.MidiInput1->inject({0xB0, 1, 127}); });
    sender.join();
    // The sender has finished, yet nothing has changed: the message takes effect only once the
    // main thread handles its events in the wait below.
    EXPECT_EQ(digital_inputs(), 0);
    ASSERT_TRUE(wait_until([&] { return digital_inputs() == 1; }, 30s));
}

TEST_F(FootSwitchStation, MidiDeviceNotFoundIsToldAndTheConnectGoesOn)
{
    midi_mode(0);
    settings.footswitch = "No Such Pedal";
    // The spy has to exist before link_up(), as it records only signals sent after its creation.
    QSignalSpy notices(&peripherals, &StationPeripherals::notice);
    peripherals.link_up();
    EXPECT_FALSE(peripherals.MidiInput1->is_open());
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(1).toString(), "footswitch_not_found");
}

// What the window does: it tells of a missing device in a box of its own,
// after the step that found it.
TEST(FootSwitchWindow, MidiDeviceNotFoundShowsItsBox)
{
    TForm1 window;
    window.settings.footswitch = "No Such Pedal";
    window.peripherals_link_up();
    EXPECT_FALSE(window.MidiInput1->is_open());
    ASSERT_TRUE(wait_until([&] { return window.findChild<QWidget *>("footswitch_not_found") != nullptr; }, 30s));
}

// A port matches when it equals the setting or continues it with a colon, as in the long name
// below. A common beginning is not enough: "Pedal 2" is a different device from "Pedal".
TEST(FootSwitchKinds, SettingNamesTheKind)
{
    EXPECT_EQ(foot_switch_kind("-"), FootSwitchKind::None);
    EXPECT_EQ(foot_switch_kind("vq-RxKSW"), FootSwitchKind::Joystick);
    EXPECT_EQ(foot_switch_kind("nanoKONTROL2"), FootSwitchKind::Midi);
    EXPECT_TRUE(midi_port_matches("nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0", "nanoKONTROL2"));
    EXPECT_TRUE(midi_port_matches("Pedal", "Pedal"));
    EXPECT_FALSE(midi_port_matches("Pedal 2", "Pedal"));
}

TEST(KeyboardOutputText, ItemsDecimalMarkAndReturn)
{
    KeyboardOutputValues in;
    in.torque_text = [](double v) { return QString::number(v, 'f', 2); };
    in.values.avg_torque = 12.5;
    in.values.result_string = "OK 1.5";
    in.values.angle = 123.456;
    in.values.Result = 0x7005;
    in.values.max_speed = 1500;
    in.values.min_power = 0.25;
    in.values.act_ostral = 2.0;
    in.ext_unit_factor = 10;
    in.ext_digits = 1;
    // The second argument picks the decimal mark: 1 gives a comma, 0 a point. Item 5 is ready-made
    // text and keeps its point even with 1.
    EXPECT_EQ(keyboard_output_text(2, 1, in), "12,50\r");
    EXPECT_EQ(keyboard_output_text(2, 0, in), "12.50\r");
    EXPECT_EQ(keyboard_output_text(5, 1, in), "OK 1.5\r");
    EXPECT_EQ(keyboard_output_text(3, 0, in), "123.5\r");
    // Only the low part of Result is typed: 0x7005 gives 5.
    EXPECT_EQ(keyboard_output_text(4, 0, in), "5\r");
    EXPECT_EQ(keyboard_output_text(7, 0, in), "1500.00\r");
    EXPECT_EQ(keyboard_output_text(12, 0, in), "0.250\r");
    // The value is converted to the external unit first: 2.0 * 10 = 20, written with ext_digits =
    // 1 decimal.
    EXPECT_EQ(keyboard_output_text(15, 0, in), "20.0\r");
    // An item without a value still sends the Return.
    EXPECT_EQ(keyboard_output_text(19, 0, in), "\r");
}

// Each character becomes a key down and a key up, told apart by the second flag. The first flag
// marks Return, which carries no character. The euro sign is one character despite its three UTF-8
// bytes, so four characters give eight inputs.
TEST(KeyboardOutputText, TwoInputsPerCharacterAndReturnForCr)
{
    const auto inputs = keyboard_inputs(QString::fromUtf8("1,€\r"));
    const std::vector<KeyInput> expected{{false, false, U'1'}, {false, true, U'1'}, {false, false, U','},
                                         {false, true, U','},  {false, false, U'€'}, {false, true, U'€'},
                                         {true, false, 0},     {true, true, 0}};
    EXPECT_EQ(inputs, expected);
}

} // namespace
