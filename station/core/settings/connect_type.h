#pragma once

// How the station reaches the sensor. The settings file holds 0 for USB and
// any other number for LAN; it is read once into this, so every part of the
// station takes the same decision.
enum class ConnectType { usb = 0, lan = 1 };
