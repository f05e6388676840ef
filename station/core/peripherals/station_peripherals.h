#pragma once

#include "core/peripherals/angle_encoder.h"
#include "core/peripherals/foot_switch.h"
#include "core/peripherals/joystick_input.h"
#include "core/peripherals/peripheral_hooks.h"
#include "core/peripherals/tool_controller.h"
#include "core/platform/clock.h"

// The peripheral inputs' state the main window keeps for the whole run, in
// one object the window holds through a pointer: the window's header, which
// most of the station includes, then needs none of these headers.
struct StationPeripherals {
    PeripheralHooks hooks;
    AngleEncoder angle_encoder;
    IvrelFramer ivrel_framer;
    ToolControllerPairing ivrel_pairing{steady_clock()};
    FootSwitch foot_switch;
    JoystickInput joystick;
};
