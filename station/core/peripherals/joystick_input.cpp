#include "core/peripherals/joystick_input.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

JoystickInput::~JoystickInput() { stop(); }

bool JoystickInput::start()
{
    if (started_)
        return true;
    if (failed_)
        return false;
    // The station has no SDL window; joystick events must still arrive.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) {
        failed_ = true;
        return false;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    started_ = true;
    return true;
}

void JoystickInput::stop()
{
    if (!started_)
        return;
    down_.clear();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    started_ = false;
}

bool JoystickInput::any_button_down()
{
    if (!started_)
        return false;
    SDL_PumpEvents();
    SDL_Event events[64];
    for (;;) {
        const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED);
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            const SDL_Event &e = events[i];
            switch (e.type) {
            case SDL_JOYDEVICEADDED:
                // Device indexes 0..15 are the joysticks the switch may be.
                if (e.jdevice.which >= 0 && e.jdevice.which < max_joysticks)
                    SDL_JoystickOpen(e.jdevice.which);
                break;
            case SDL_JOYDEVICEREMOVED: {
                const int which = e.jdevice.which;
                for (auto it = down_.begin(); it != down_.end();)
                    it = it->first == which ? down_.erase(it) : std::next(it);
                if (SDL_Joystick *j = SDL_JoystickFromInstanceID(which))
                    SDL_JoystickClose(j);
                break;
            }
            case SDL_JOYBUTTONDOWN:
                down_.insert({e.jbutton.which, e.jbutton.button});
                break;
            case SDL_JOYBUTTONUP:
                down_.erase({e.jbutton.which, e.jbutton.button});
                break;
            default:
                break;
            }
        }
    }
    return !down_.empty();
}
