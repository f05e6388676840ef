#pragma once

#include "core/peripherals/foot_switch.h"

#include <vector>

// Types key inputs into the window that has the keyboard focus. On X11 it
// uses the XTest extension; without an X display (or on a platform without
// XTest) nothing is typed and `available` is false.
class KeyboardOutput {
public:
    KeyboardOutput();
    ~KeyboardOutput();
    KeyboardOutput(const KeyboardOutput &) = delete;
    KeyboardOutput &operator=(const KeyboardOutput &) = delete;

    bool available() const;
    // Sends the inputs in order; false when nothing could be typed.
    bool send(const std::vector<KeyInput> &inputs);

private:
    void *display_ = nullptr;
    std::vector<unsigned char> borrowed_; // keycodes mapped for the last text
};

// keyboard_string: types `text` (CR as Return) through the system's output.
bool keyboard_string(KeyboardOutput &output, const QString &text);
