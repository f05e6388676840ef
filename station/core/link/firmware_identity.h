#pragma once

#include <QString>
#include <QStringView>

// The sensor's firmware as its version answer ("VG" / "WG") reports it:
// a family letter ("E" economy, "H" high-speed, "V"/"W" standard), then
// main "." sub "." two more digits; V3.11.00 is number 31100.
struct FirmwareIdentity {
    QString firmware_version;
    bool economy_version = false;
    bool highspeed_version = false;
    int firmware_main = 0;
    int firmware_sub = 0;
    int firmware_sub_sub = 0;
    int firmware_decimal = 0;
};

FirmwareIdentity decode_firmware_version(QStringView text);

// Versions the station is made for.
constexpr int firmware_required = 31100;
constexpr int firmware_required_highspeed = 31100;
constexpr int firmware_required_economy = 10509;

// The message index the firmware check after connecting shows, or -1 when the
// sensor passes: 14 "Firmware update recommended..." for too old a sensor,
// 29 "Firmware newer than expected..." for a standard or high-speed sensor
// newer than the station.
int firmware_check_message(const FirmwareIdentity &id);
