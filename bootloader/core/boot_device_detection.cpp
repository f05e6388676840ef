/*
 * Works in two stages: the listing is first reduced to port names with numeric vendor and product
 * IDs, then the entries of the wanted vendor are sorted by product ID into the boot port list and
 * the found flags. The room limit applies in the first stage, before the vendor is checked, so USB
 * serial devices of other makers use it up too.
 */
#include "core/boot_device_detection.h"

namespace {

constexpr int detection_room = 100;
constexpr int max_boot_devices = 255;

bool parse_hex(const QString &text, uint32_t &value)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok;
}

} // namespace

uint32_t built_in_usb_vendor_id()
{
    uint32_t id = 0;
    // Text that is not hex gives 0, because toUInt returns 0 on failure.
    parse_hex(QStringLiteral(BRISVANE_USB_VENDOR_ID), id);
    return id;
}

QList<UsbSerialEntry> usb_serial_entries(const QList<SerialDeviceRecord> &records, int room)
{
    QList<UsbSerialEntry> entries;
    for (const SerialDeviceRecord &record : records) {
        // Counts accepted entries, not records, so skipped devices take up no room.
        if (entries.size() >= room)
            break;
        // Only USB serial devices are listed: "USB\" + hardware part + "\" + instance.
        if (!record.device_id.startsWith(QLatin1String("USB\\"), Qt::CaseInsensitive))
            continue;
        const QString rest = record.device_id.mid(4);
        const qsizetype slash = rest.indexOf(QLatin1Char('\\'));
        if (slash < 0)
            continue;
        const QString hardware = rest.left(slash); // VID_vvvv&PID_pppp
        UsbSerialEntry e;
        e.portname = record.path;
        // The offsets are fixed: in "VID_1234&PID_0001" the vendor digits start at 4 and the
        // product digits at 13. A shorter string yields an empty piece, which parse_hex refuses,
        // so the device is skipped.
        if (!parse_hex(hardware.mid(4, 4), e.vid) || !parse_hex(hardware.mid(13, 4), e.pid))
            continue;
        entries.append(e);
    }
    return entries;
}

BootDeviceDetection::BootDeviceDetection(SerialDeviceLister lister, uint32_t vendor_id)
    : lister_(std::move(lister)), vendor_id_(vendor_id)
{
}

void BootDeviceDetection::enumerate_usb_devices()
{
    const QList<UsbSerialEntry> entries = usb_serial_entries(lister_(), detection_room);
    usb_comport_.clear();
    for (const UsbSerialEntry &e : entries) {
        if (e.vid != vendor_id_)
            continue;
        switch (e.pid) {
        case usb_product::boot_device:
            if (usb_comport_.size() < max_boot_devices)
                usb_comport_.append(e.portname);
            break;
        case usb_product::td_spindle:
        case usb_product::td_spindle_second:
            td_spindle_found = true;
            // With several spindles attached, the last one in the listing gives the port.
            td_spindle_port = e.portname;
            break;
        case usb_product::tt_sensor:
            tt_sensor_found = true;
            break;
        default:
            break;
        }
    }
}
