#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace brisvane_test {

// What the firmware update finds on the USB bus and in its program folder:
// device records for the station's listing (BRISVANE_EXTRA_SERIAL_DEVICES)
// and a page file for vqboot.

inline QByteArray usb_id(const char *pid, const QByteArray &instance)
{
    return QByteArray("USB\\VID_") + BRISVANE_USB_VENDOR_ID + "&PID_" + pid + "\\" + instance;
}

// A sensor record of the device listing: `path` is the device node, `serial`
// the USB serial number after the last "::".
inline QByteArray sensor_record(const QString &path, const QByteArray &serial)
{
    return path.toLocal8Bit() + "|Brisvane Sensor|" + usb_id("5454", "S") + "|" + usb_id("5454", "vq::TT50_::" + serial);
}

inline QByteArray boot_device_record(const QString &path)
{
    return path.toLocal8Bit() + "|Boot|" + usb_id("0001", "B1") + "|" + usb_id("0001", "B1");
}

// A page file of three sensor pages.
inline void write_page_file(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int page : {64, 65, 200}) {
        QByteArray data(512, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((page * 7 + i) & 0xFF);
        f.write(":" + QByteArray::number(page, 16).rightJustified(4, '0').toUpper() + data.toHex().toUpper() + "\r\n");
    }
}

} // namespace brisvane_test
