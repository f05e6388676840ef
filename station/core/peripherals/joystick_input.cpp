/*
 * Loads SDL2 at run time and reduces its joystick events to a single answer: is a button down.
 * start must succeed before any_button_down reports a press; each call then drains the pending
 * events into down_, which carries the held buttons from one call to the next. The table of SDL
 * functions is shared by the whole process, while started_, failed_ and down_ belong to the
 * object.
 */
#include "core/peripherals/joystick_input.h"

#include "core/platform/library_log.h"

#define SDL_MAIN_HANDLED
#include <QLibrary>
#include <SDL.h>

namespace {

// SDL2 (with the X11, Wayland and audio libraries it pulls in) is loaded on
// the first poll of a joystick foot switch, not at every start: the
// functions the switch needs, resolved from its stable library name.
struct Sdl {
    // decltype takes the pointer types from SDL's header, so the calls are checked against its
    // declarations although nothing is linked.
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_JoystickEventState) JoystickEventState = nullptr;
    decltype(&SDL_PumpEvents) PumpEvents = nullptr;
    decltype(&SDL_PeepEvents) PeepEvents = nullptr;
    decltype(&SDL_JoystickOpen) JoystickOpen = nullptr;
    decltype(&SDL_JoystickFromInstanceID) JoystickFromInstanceID = nullptr;
    decltype(&SDL_JoystickClose) JoystickClose = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    bool loaded = false;
};

template <typename F> bool resolve(QLibrary &library, F &f, const char *name)
{
    f = reinterpret_cast<F>(library.resolve(name));
    return f != nullptr;
}

// Null when SDL2 is not installed (the switch then never counts as pressed).
const Sdl *sdl()
{
    // Filled once, at the first call. A failed load is kept as well, so SDL2 installed later is
    // found after a restart of the program.
    static const Sdl api = [] {
        Sdl s;
        // Never unloaded: SDL's threads and the functions stay valid.
        QLibrary library(QStringLiteral("SDL2-2.0"), 0);
        // The chain stops at the first function not found, so loaded is true when every pointer is
        // set, and callers need no null checks of their own.
        s.loaded = library.load() && resolve(library, s.SetHint, "SDL_SetHint") &&
                   resolve(library, s.InitSubSystem, "SDL_InitSubSystem") &&
                   resolve(library, s.QuitSubSystem, "SDL_QuitSubSystem") &&
                   resolve(library, s.JoystickEventState, "SDL_JoystickEventState") &&
                   resolve(library, s.PumpEvents, "SDL_PumpEvents") &&
                   resolve(library, s.PeepEvents, "SDL_PeepEvents") &&
                   resolve(library, s.JoystickOpen, "SDL_JoystickOpen") &&
                   resolve(library, s.JoystickFromInstanceID, "SDL_JoystickFromInstanceID") &&
                   resolve(library, s.JoystickClose, "SDL_JoystickClose") &&
                   resolve(library, s.GetError, "SDL_GetError");
        if (!s.loaded)
            log_library_message(QStringLiteral("Joystick: %1").arg(library.errorString()));
        return s;
    }();
    return api.loaded ? &api : nullptr;
}

} // namespace

JoystickInput::~JoystickInput() { stop(); }

bool JoystickInput::start()
{
    if (started_)
        return true;
    // A failure is final for this object, so repeated calls do not load, initialise and log again
    // at every poll.
    if (failed_)
        return false;
    const Sdl *s = sdl();
    if (!s) {
        failed_ = true;
        return false;
    }
    // The station has no SDL window; joystick events must still arrive.
    s->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Without this hint SDL may install its own handlers for SIGINT and SIGTERM and turn these
    // signals into quit events.
    s->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (s->InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) {
        log_library_message(QStringLiteral("Joystick: %1").arg(QString::fromUtf8(s->GetError())));
        failed_ = true;
        return false;
    }
    s->JoystickEventState(SDL_ENABLE);
    started_ = true;
    return true;
}

void JoystickInput::stop()
{
    if (!started_)
        return;
    // Forgets the held buttons, as their release events would not be seen after the shutdown and a
    // later start would begin with the switch pressed. sdl() is not null here, because started_ is
    // set after it has succeeded.
    down_.clear();
    sdl()->QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    started_ = false;
}

bool JoystickInput::any_button_down()
{
    if (!started_)
        return false;
    const Sdl *s = sdl();
    s->PumpEvents();
    SDL_Event events[64];
    for (;;) {
        // Removes up to 64 events per round, restricted to the joystick range; other event types
        // stay in the queue. With 100 waiting, the rounds take 64 and 36, and the next one finds
        // none and ends the loop.
        const int n = s->PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED);
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            const SDL_Event &e = events[i];
            switch (e.type) {
            // SDL sends button events for opened joysticks, so each device is opened as it is
            // announced. Here `which` is a device index, while in the removal and button events it
            // is the instance ID.
            case SDL_JOYDEVICEADDED:
                // Device indexes 0..15 are the joysticks the switch may be.
                if (e.jdevice.which >= 0 && e.jdevice.which < max_joysticks)
                    s->JoystickOpen(e.jdevice.which);
                break;
            case SDL_JOYDEVICEREMOVED: {
                const int which = e.jdevice.which;
                // A device unplugged with a button held may never report the release, so its
                // entries are dropped here; otherwise the switch would stay pressed. erase returns
                // the next iterator, which keeps the loop valid.
                for (auto it = down_.begin(); it != down_.end();)
                    it = it->first == which ? down_.erase(it) : std::next(it);
                if (SDL_Joystick *j = s->JoystickFromInstanceID(which))
                    s->JoystickClose(j);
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
    // With two buttons held, letting go of one still gives true; the switch counts as released
    // when the last one is up.
    return !down_.empty();
}
