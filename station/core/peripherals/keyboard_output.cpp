#include "core/peripherals/keyboard_output.h"

#include <algorithm>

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
    if (auto *d = static_cast<Display *>(display_)) {
        for (const unsigned char code : borrowed_) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(d, code, 2, none, 1);
        }
        XCloseDisplay(d);
    }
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

// Keycodes with no keysym, borrowed to type characters the keyboard map
// lacks (Unicode input needs no key on the keyboard).
std::vector<KeyCode> spare_keycodes(Display *d, size_t wanted)
{
    std::vector<KeyCode> found;
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(d, &min_code, &max_code);
    KeySym *map = XGetKeyboardMapping(d, KeyCode(min_code), max_code - min_code + 1, &per_code);
    for (int code = max_code; code >= min_code && map && found.size() < wanted; --code) {
        bool empty = true;
        for (int i = 0; i < per_code; ++i)
            if (map[(code - min_code) * per_code + i] != NoSymbol)
                empty = false;
        if (empty)
            found.push_back(KeyCode(code));
    }
    if (map)
        XFree(map);
    return found;
}

// The symbol in column `column` of the core keymap for `code`.
KeySym keymap_symbol(Display *d, KeyCode code, int column)
{
    int per_code = 0;
    KeySym *map = XGetKeyboardMapping(d, code, 1, &per_code);
    const KeySym sym = map && column < per_code ? map[column] : NoSymbol;
    if (map)
        XFree(map);
    return sym;
}

// The key that types `sym` with no modifier held, or 0. XKeysymToKeycode
// alone also finds keys that need Shift or AltGr for it ("O" on the "o" key).
KeyCode plain_keycode(Display *d, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(d, sym);
    return code != 0 && keymap_symbol(d, code, 0) == sym ? code : 0;
}

// The key that types `sym` with Shift held, or 0.
KeyCode shifted_keycode(Display *d, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(d, sym);
    return code != 0 && keymap_symbol(d, code, 1) == sym ? code : 0;
}

void set_key(Display *d, KeyCode code, KeySym sym)
{
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(d, code, 2, syms, 1);
}

} // namespace
#endif

bool KeyboardOutput::send(const std::vector<KeyInput> &inputs)
{
#ifdef BRISVANE_HAVE_XTEST
    auto *d = static_cast<Display *>(display_);
    if (!d)
        return false;
    // Keys borrowed by the previous text go back now: the window that got
    // them has long looked them up (it reads the map when it handles the
    // event, so they cannot go back right after sending).
    for (const unsigned char code : borrowed_)
        set_key(d, code, NoSymbol);
    borrowed_.clear();

    // A character is typed by its own key only where it is that key's first
    // symbol; anything else (capitals, "+", "!", AltGr characters, symbols
    // the keymap lacks) goes through a spare key mapped to it alone, so no
    // modifier state of the receiving window can change it.
    std::vector<std::pair<KeySym, KeyCode>> codes;
    std::vector<KeySym> missing;
    for (const KeyInput &in : inputs) {
        const KeySym sym = in.is_return ? KeySym(XK_Return) : keysym_of(in.code);
        if (plain_keycode(d, sym) == 0 && std::find(missing.begin(), missing.end(), sym) == missing.end())
            missing.push_back(sym);
    }
    const std::vector<KeyCode> spare = spare_keycodes(d, missing.size());
    for (size_t i = 0; i < missing.size() && i < spare.size(); ++i) {
        set_key(d, spare[i], missing[i]);
        borrowed_.push_back(spare[i]);
        codes.emplace_back(missing[i], spare[i]);
    }
    XSync(d, False);
    for (const KeyInput &in : inputs) {
        const KeySym sym = in.is_return ? KeySym(XK_Return) : keysym_of(in.code);
        KeyCode code = plain_keycode(d, sym);
        for (const auto &[s, c] : codes)
            if (s == sym)
                code = c;
        if (code != 0) {
            XTestFakeKeyEvent(d, code, in.key_up ? False : True, CurrentTime);
            continue;
        }
        // More distinct characters than spare keys: a shifted character of
        // the keymap still comes out with Shift held; others are left out.
        const KeyCode shifted = shifted_keycode(d, sym);
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        if (shifted == 0 || shift == 0)
            continue;
        if (!in.key_up) {
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
            XTestFakeKeyEvent(d, shifted, True, CurrentTime);
        } else {
            XTestFakeKeyEvent(d, shifted, False, CurrentTime);
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
        }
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
