#pragma once

#include <QByteArray>
#include <QString>

namespace brisvane_test {

// Presents the simulated sensor's pseudo-terminal to the station's device
// listing as an attached USB sensor with the simulator's serial number.
inline void present_as_usb_sensor(const QString &pty_path)
{
    const QByteArray id = QByteArray("USB\\VID_") + BRISVANE_USB_VENDOR_ID + "&PID_5454\\";
    qputenv("BRISVANE_EXTRA_SERIAL_DEVICES",
            pty_path.toLocal8Bit() + "|Brisvane Sensor|" + id + "S|" + id + "vq::TT50_::SIM000000001");
}

} // namespace brisvane_test
