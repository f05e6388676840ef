#pragma once

#include <set>
#include <utility>

// The joystick foot switch through SDL2: "pressed" while any button of any
// of the joysticks 0 to 15 is down. Button states come from SDL's joystick
// events, so a test can push SDL_JOYBUTTONDOWN / SDL_JOYBUTTONUP events and
// drive the foot-switch logic through the same layer as a real device.
class JoystickInput {
public:
    static constexpr int max_joysticks = 16;

    ~JoystickInput();
    // Initialises SDL's joystick subsystem (no window needed); false when
    // SDL cannot start it, in which case no button ever counts as pressed.
    bool start();
    void stop();
    bool started() const { return started_; }

    // Takes every pending joystick event and answers whether a button is down.
    bool any_button_down();

private:
    bool started_ = false;
    bool failed_ = false; // SDL could not start; not tried again
    std::set<std::pair<int, int>> down_; // (joystick instance, button)
};
