#pragma once

#include "core/serial_device_records.h"

#include <QStringList>
#include <cstdint>
#include <functional>

// USB product IDs of the maker's devices.
namespace usb_product {
constexpr uint32_t boot_device = 0x0001;
constexpr uint32_t td_spindle = 0x5444;        // "TD"
constexpr uint32_t td_spindle_second = 0xFFFE;
constexpr uint32_t tt_sensor = 0x5454;          // "TT"
} // namespace usb_product

// The vendor ID the program was built for (BRISVANE_USB_VENDOR_ID).
uint32_t built_in_usb_vendor_id();

using SerialDeviceLister = std::function<QList<SerialDeviceRecord>()>;

// Sorts the maker's USB serial devices into boot devices, TD spindles and TT
// sensors in normal operation. Reads the device listing only; opens no port.
class BootDeviceDetection {
public:
    BootDeviceDetection(SerialDeviceLister lister, uint32_t vendor_id);

    // One detection: boot devices are listed afresh; the found flags are set
    // but never cleared (the caller clears the flag it is about to wait for).
    void enumerate_usb_devices();

    const QStringList &usb_comport() const { return usb_comport_; }
    int usb_count() const { return int(usb_comport_.size()); }

    bool td_spindle_found = false;
    QString td_spindle_port; // kept until another TD spindle is seen
    bool tt_sensor_found = false;

private:
    SerialDeviceLister lister_;
    uint32_t vendor_id_;
    QStringList usb_comport_;
};

struct UsbSerialEntry {
    QString portname;
    uint32_t vid = 0;
    uint32_t pid = 0;
};

// The USB serial entries among `records`, at most `room` of them; devices
// whose IDs cannot be read are passed over.
QList<UsbSerialEntry> usb_serial_entries(const QList<SerialDeviceRecord> &records, int room);
