#include "core/peripherals/keyboard_output.h"

#ifdef BRISVANE_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

KeyboardOutput::KeyboardOutput()
{
#ifdef BRISVANE_HAVE_XTEST
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        Display *d = XOpenDisplay(nullptr);
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (d && XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
            display_ = d;
        else if (d)
            XCloseDisplay(d);
    }
#endif
}

KeyboardOutput::~KeyboardOutput()
{
#ifdef BRISVANE_HAVE_XTEST
    if (display_)
        XCloseDisplay(static_cast<Display *>(display_));
#endif
}

bool KeyboardOutput::available() const { return display_ != nullptr; }

#ifdef BRISVANE_HAVE_XTEST
namespace {

KeySym keysym_of(char32_t c)
{
    // Latin-1 characters have keysyms of the same value; all others use the
    // Unicode keysym range.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return KeySym(c);
    return KeySym(0x01000000 | c);
}

// A keycode with no keysym, borrowed to type characters the keyboard map
// lacks (as Unicode input needs no key on the keyboard).
KeyCode spare_keycode(Display *d)
{
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(d, &min_code, &max_code);
    KeySym *map = XGetKeyboardMapping(d, KeyCode(min_code), max_code - min_code + 1, &per_code);
    KeyCode found = 0;
    for (int code = max_code; code >= min_code && map; --code) {
        bool empty = true;
        for (int i = 0; i < per_code; ++i)
            if (map[(code - min_code) * per_code + i] != NoSymbol)
                empty = false;
        if (empty) {
            found = KeyCode(code);
            break;
        }
    }
    if (map)
        XFree(map);
    return found;
}

} // namespace
#endif

bool KeyboardOutput::send(const std::vector<KeyInput> &inputs)
{
#ifdef BRISVANE_HAVE_XTEST
    auto *d = static_cast<Display *>(display_);
    if (!d)
        return false;
    KeyCode spare = 0;
    for (const KeyInput &in : inputs) {
        const KeySym sym = in.is_return ? KeySym(XK_Return) : keysym_of(in.code);
        KeyCode code = XKeysymToKeycode(d, sym);
        if (code == 0) {
            if (!spare)
                spare = spare_keycode(d);
            if (!spare)
                continue;
            KeySym syms[2] = {sym, sym};
            XChangeKeyboardMapping(d, spare, 2, syms, 1);
            XSync(d, False);
            code = spare;
        }
        XTestFakeKeyEvent(d, code, in.key_up ? False : True, CurrentTime);
        if (code == spare && in.key_up) {
            XSync(d, False);
        }
    }
    if (spare) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(d, spare, 2, none, 1);
    }
    XFlush(d);
    return true;
#else
    (void)inputs;
    return false;
#endif
}

bool keyboard_string(KeyboardOutput &output, const QString &text)
{
    return output.send(keyboard_inputs(text));
}
