/*
 * Checks how serial devices are sorted into boot devices, sensors and spindles by the ids in their
 * records, and how the arrival of a device is noticed. The detection asks a listing function for
 * the records at each enumeration, so most tests hand it made-up lists and change them between
 * calls. The others go through the environment variable for extra devices or watch a temporary
 * folder. Ports are rebuilt with each enumeration, whereas the found flags persist.
 */
#include "core/boot_device_detection.h"
#include "core/device_change_watcher.h"
#include "vqboot_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vqboot_test;

namespace {

// Vendor 0x0403 and product 1 with path /dev/ttyACM2 give USB\VID_0403&PID_0001\X/DEV/TTYACM2.
// Padding to four digits gives the ids their usual width, and the path makes each instance part
// distinct. Only the id is put in upper case; the path field keeps its spelling.
SerialDeviceRecord usb(const QString &path, uint32_t vid, uint32_t pid)
{
    const QString id = QStringLiteral("USB\\VID_%1&PID_%2\\X%3")
                           .arg(vid, 4, 16, QLatin1Char('0'))
                           .arg(pid, 4, 16, QLatin1Char('0'))
                           .arg(path)
                           .toUpper();
    return {QStringLiteral("USB Serial Device"), id, id, path};
}

// Passed to the detection explicitly, so the tests using it do not depend on the id set by the
// build.
const uint32_t vendor = 0x1FC9;

} // namespace

TEST(VqbootDetection, DevicesAreSortedByProductId)
{
    QList<SerialDeviceRecord> records{
        usb("/dev/ttyACM0", vendor, usb_product::tt_sensor),
        usb("/dev/ttyACM1", vendor, usb_product::boot_device),
        usb("/dev/ttyACM2", 0x0403, usb_product::boot_device), // another vendor's 0001
        usb("/dev/ttyACM3", vendor, usb_product::boot_device),
        {QStringLiteral("Communications Port"), QStringLiteral("ACPI\\PNP0501\\0"), QString(), QStringLiteral("/dev/ttyS0")},
        usb("/dev/ttyACM4", vendor, usb_product::td_spindle_second),
    };
    // The list is captured by reference, so assigning to `records` later changes what the next
    // enumeration sees.
    BootDeviceDetection d([&] { return records; }, vendor);
    d.enumerate_usb_devices();
    // Of the six records only ttyACM1 and ttyACM3 have both the vendor and the boot product id.
    EXPECT_EQ(d.usb_count(), 2);
    EXPECT_EQ(d.usb_comport(), QStringList({"/dev/ttyACM1", "/dev/ttyACM3"})) << "listing order kept";
    EXPECT_TRUE(d.tt_sensor_found);
    EXPECT_TRUE(d.td_spindle_found);
    EXPECT_EQ(d.td_spindle_port, "/dev/ttyACM4");

    // The next detection lists boot devices afresh, and never clears the flags.
    records = {usb("/dev/ttyACM5", vendor, usb_product::td_spindle)};
    d.enumerate_usb_devices();
    EXPECT_EQ(d.usb_count(), 0);
    EXPECT_TRUE(d.tt_sensor_found);
    EXPECT_EQ(d.td_spindle_port, "/dev/ttyACM5");
    records = {};
    d.enumerate_usb_devices();
    EXPECT_EQ(d.td_spindle_port, "/dev/ttyACM5") << "kept until another TD spindle is seen";
}

TEST(VqbootDetection, UnreadableIdsArePassedOverAndOnlyTheFirst100AreExamined)
{
    QList<SerialDeviceRecord> records;
    // This id has no instance part after the product id, and the next one has a Z among its hex
    // digits.
    records.append({QString(), QStringLiteral("USB\\VID_1FC9&PID_0001"), QString(), QStringLiteral("/dev/no-instance")});
    records.append({QString(), QStringLiteral("USB\\VID_1FZ9&PID_0001\\1"), QString(), QStringLiteral("/dev/bad-vid")});
    for (int i = 0; i < 100; ++i)
        records.append(usb(QStringLiteral("/dev/other%1").arg(i), 0x0403, 0x6001));
    records.append(usb("/dev/ttyACM9", vendor, usb_product::boot_device)); // the 101st usable entry
    // The list holds 103 records. Getting 100 rather than 98 shows that the two unreadable ones do
    // not use up the limit.
    EXPECT_EQ(usb_serial_entries(records, 100).size(), 100);
    BootDeviceDetection d([&] { return records; }, vendor);
    d.enumerate_usb_devices();
    EXPECT_EQ(d.usb_count(), 0);
}

TEST(VqbootDetection, ExtraDevicesArePresentOnlyWhileTheirPathExists)
{
    QTemporaryDir dir;
    const QString present = dir.filePath("boot");
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Entries are separated by semicolons and fields by bars. Of these, "gone" has no file behind
    // it, one entry has too few fields, one has an empty path and the last is blank, which leaves
    // one record.
    const QString list = device_record(present, usb_product::boot_device) + ";" +
                         device_record(dir.filePath("gone"), usb_product::tt_sensor) + ";" +
                         "only|three|fields;" + "|name|USB\\VID_1FC9&PID_0001\\1|x;;";
    const QList<SerialDeviceRecord> records = parse_extra_serial_devices(list);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].path, present);
    EXPECT_TRUE(records[0].device_id.startsWith("USB\\VID_"));

    // Now the same list goes through the program's own listing function instead of a lambda. The
    // variable is process-wide, so it is removed again at the end.
    qputenv("BRISVANE_EXTRA_SERIAL_DEVICES", list.toUtf8());
    BootDeviceDetection d(list_serial_device_records, built_in_usb_vendor_id());
    d.enumerate_usb_devices();
    EXPECT_EQ(d.usb_comport(), QStringList({present}));
    EXPECT_FALSE(d.tt_sensor_found);
    qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
}

TEST(VqbootDetection, BuiltInVendorIdComesFromTheBuild)
{
    // The build supplies the id as hexadecimal text, hence base 16.
    EXPECT_EQ(built_in_usb_vendor_id(), QStringLiteral(BRISVANE_USB_VENDOR_ID).toUInt(nullptr, 16));
}

TEST(VqbootDeviceChangeWatcher, ADeviceAppearingInAWatchedFolderIsNoticed)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("boot");
    // The folder to watch is taken from the path in the first field, in addition to /dev.
    const QStringList folders =
        DeviceChangeWatcher::device_folders(link + "|Boot|USB\\VID_1FC9&PID_0001\\B1|USB\\VID_1FC9&PID_0001\\B1");
    EXPECT_TRUE(folders.contains("/dev"));
    EXPECT_TRUE(folders.contains(dir.path()));

    DeviceChangeWatcher watcher(folders);
    EXPECT_TRUE(watcher.watched().contains(dir.path()));
    int notices = 0;
    QObject::connect(&watcher, &DeviceChangeWatcher::devices_changed, [&] { ++notices; });
    // The link is made only after the watcher exists, since it is the change in the folder that
    // must be noticed. Its target is of no account for that.
    ASSERT_TRUE(QFile::link("/dev/null", link));
    QElapsedTimer t;
    t.start();
    while (notices == 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One new entry may be reported more than once, so the exact number is left open.
    EXPECT_GE(notices, 1);
}
