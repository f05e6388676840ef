#pragma once

#include "core/peripherals/barcode_scanner.h"
#include "core/peripherals/foot_switch.h"

#include <QString>
#include <array>
#include <chrono>

// The peripheral settings as the main window uses them (ini sections
// barcode, Angle, ivrel, options/Options).
struct PeripheralConfig {
    // barcode
    bool barcode_enable = false;
    int barcode_port = 1;
    BarcodeSettings barcode;
    // force_scan_toolno, force_scan_toolname, force_scan_batch, force_scan_comment
    std::array<bool, 4> force_scan{};

    // Angle
    bool external_angle = false;
    int angle_port = 1;

    // ivrel: the tool controller
    bool ivrel = false;
    int ivrel_connection = 0; // 0 COM port, otherwise UDP
    int ivrel_type = 0;
    int ivrel_port = 1;
    int ivrel_wait = 10;
    int ivrel_in_port = 9003;
    // The controller's address; when set, UDP telegrams from other senders
    // are dropped. Empty: any sender.
    QString ivrel_address;

    FootSwitchSettings foot;

    // Longest wait for a scanned code's parameter file to be read.
    std::chrono::milliseconds parameter_file_limit{30000};
};

struct StationSettings;
// The peripheral part of the station's settings.
PeripheralConfig peripheral_config_of(const StationSettings &s);
