// The foot switch driven through its input layers: SDL joystick events and
// RtMidi messages reach the press and release actions; keyboard output texts.
#include "core/peripherals/foot_switch.h"
#include "app/main_window.h"
#include "core/peripherals/midi_input.h"
#include "core/comport/com_port.h"
#include "core/peripherals/station_peripherals.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <thread>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <gtest/gtest.h>

using brisvane_test::wait_until;
using namespace std::chrono_literals;

namespace {

void push_joystick_button(int joystick, int button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = joystick;
    e.jbutton.button = Uint8(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

struct FootSwitchWindow : ::testing::Test {
    TForm1 window;
    int typed = 0;
    int curves = 0;

    void SetUp() override
    {
        window.peripheral_hooks.keyboard_values = [this] {
            ++typed;
            return KeyboardOutputValues{};
        };
        window.peripheral_hooks.add_curve = [this] { ++curves; };
    }
    void joystick_mode(int mode)
    {
        window.footswitch = "vq-RxKSW";
        window.footswitch_mode = mode;
        window.footswitch_poll(); // starts the joystick layer
        ASSERT_TRUE(window.joystick.started()) << SDL_GetError();
    }
    void midi_mode(int mode)
    {
        window.footswitch = "Pedal USB MIDI";
        window.footswitch_mode = mode;
    }
    void midi(std::vector<unsigned char> m)
    {
        window.MidiInput1->inject(m);
        QCoreApplication::processEvents();
    }
};

TEST_F(FootSwitchWindow, HoldingTheJoystickSwitchTypesOneValue)
{
    joystick_mode(3);
    push_joystick_button(3, 5, true);
    for (int tick = 0; tick < 200; ++tick)
        window.footswitch_poll();
    EXPECT_EQ(typed, 1);
    push_joystick_button(3, 5, false);
    window.footswitch_poll();
    push_joystick_button(0, 0, true);
    window.footswitch_poll();
    EXPECT_EQ(typed, 2);
}

TEST_F(FootSwitchWindow, JoystickDrivesDigitalInputWhileHeld)
{
    joystick_mode(1);
    window.link.digital_in_changed = 0x10;
    push_joystick_button(15, 2, true);
    push_joystick_button(15, 3, true);
    window.footswitch_poll();
    EXPECT_EQ(window.link.digital_in_changed, 0x12);
    push_joystick_button(15, 2, false);
    window.footswitch_poll();
    EXPECT_EQ(window.link.digital_in_changed, 0x12); // another button still down
    push_joystick_button(15, 3, false);
    window.footswitch_poll();
    EXPECT_EQ(window.link.digital_in_changed, 0x10);
}

TEST_F(FootSwitchWindow, MidiControlChange127OnChannel1PressesAndOtherValuesRelease)
{
    midi_mode(0);
    midi({0xB0, 1, 127});
    EXPECT_EQ(window.link.digital_in_changed, 1);
    midi({0xB0, 1, 0});
    EXPECT_EQ(window.link.digital_in_changed, 0);
    // Channel 2, controller 7 and note messages do nothing.
    midi({0xB1, 1, 127});
    midi({0xB0, 7, 127});
    midi({0x90, 1, 127});
    EXPECT_EQ(window.link.digital_in_changed, 0);
}

TEST_F(FootSwitchWindow, MidiActsOnEveryPressWithoutEdgeDetection)
{
    midi_mode(2);
    midi({0xB0, 1, 127});
    midi({0xB0, 1, 127});
    EXPECT_EQ(curves, 2);
    midi_mode(3);
    midi({0xB0, 1, 127});
    midi({0xB0, 1, 64});
    EXPECT_EQ(typed, 1);
}

TEST_F(FootSwitchWindow, MidiMessagesFromAnotherThreadArriveOnTheMainThread)
{
    midi_mode(0);
    std::thread sender([&] { window.MidiInput1->inject({0xB0, 1, 127}); });
    sender.join();
    EXPECT_EQ(window.link.digital_in_changed, 0);
    ASSERT_TRUE(wait_until([&] { return window.link.digital_in_changed == 1; }, 30s));
}

TEST_F(FootSwitchWindow, MidiDeviceNotFoundIsReportedAndTheConnectGoesOn)
{
    midi_mode(0);
    window.footswitch = "No Such Pedal";
    window.peripherals_link_up();
    EXPECT_FALSE(window.MidiInput1->is_open());
    EXPECT_NE(window.findChild<QWidget *>("footswitch_not_found"), nullptr);
}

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
    EXPECT_EQ(keyboard_output_text(2, 1, in), "12,50\r");
    EXPECT_EQ(keyboard_output_text(2, 0, in), "12.50\r");
    EXPECT_EQ(keyboard_output_text(5, 1, in), "OK 1.5\r");
    EXPECT_EQ(keyboard_output_text(3, 0, in), "123.5\r");
    EXPECT_EQ(keyboard_output_text(4, 0, in), "5\r");
    EXPECT_EQ(keyboard_output_text(7, 0, in), "1500.00\r");
    EXPECT_EQ(keyboard_output_text(12, 0, in), "0.250\r");
    EXPECT_EQ(keyboard_output_text(15, 0, in), "20.0\r");
    EXPECT_EQ(keyboard_output_text(19, 0, in), "\r");
}

TEST(KeyboardOutputText, TwoInputsPerCharacterAndReturnForCr)
{
    const auto inputs = keyboard_inputs(QString::fromUtf8("1,€\r"));
    const std::vector<KeyInput> expected{{false, false, U'1'}, {false, true, U'1'}, {false, false, U','},
                                         {false, true, U','},  {false, false, U'€'}, {false, true, U'€'},
                                         {true, false, 0},     {true, true, 0}};
    EXPECT_EQ(inputs, expected);
}

} // namespace
