/*
 * Checks how DeviceListing turns device records into two tables, a sensor list counted from 1 and
 * a table of COM names indexed by port number, and how get_comport finds a port in the first by
 * serial number. Most inputs are handed over through the callbacks `records` and `openable_ports`,
 * set before the listing is filled, so the results depend on the test data alone. The final test
 * takes the longer way instead: a simulated sensor is announced in an environment variable, gets
 * an alias COM number, and that number is mapped back to its path.
 */
#include "core/platform/com_port_aliases.h"
#include "parameters/device_listing.h"

#include "sensor_sim.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cctype>
#include <string>

namespace {

// Carries the same vendor as listing_of sets, so a record with this ID counts as a sensor whatever
// its name, provided the name holds a (COM part.
const QString sensor_id = QStringLiteral("USB\\VID_1FC9&PID_5454\\");

DeviceRecord device(const QString &name, const QString &device_id = {}, const QString &pnp = {})
{
    return DeviceRecord{name, device_id, pnp, {}};
}

DeviceListing listing_of(const std::vector<DeviceRecord> &devices)
{
    // Vendor and record source have to be set before enumerate_usb_devices, which fills both
    // tables from them.
    DeviceListing l;
    l.usb_vendor_id = QStringLiteral("1FC9");
    // Captured by copy: the listing is returned and keeps this callback after the `devices`
    // reference has gone out of scope.
    l.records = [devices] { return devices; };
    l.enumerate_usb_devices();
    return l;
}

struct ListingCase {
    const char *what;
    DeviceRecord record;
    int sensors;              // entries in the sensor list
    QString devicename, sensortype, serial, comport; // of entry 1
    int com_number;           // 0: not in the COM name table
    QString com_name;
};

// The case by what it shows, not by its bytes (which hold addresses).
void PrintTo(const ListingCase &c, std::ostream *os) { *os << c.what; }

class DeviceListingCases : public ::testing::TestWithParam<ListingCase> {};

} // namespace

TEST_P(DeviceListingCases, BuildsBothTables)
{
    const ListingCase &c = GetParam();
    DeviceListing l = listing_of({c.record});
    EXPECT_EQ(l.usb_count, c.sensors);
    // Entry 1 has expected values only when the record counts as a sensor.
    if (c.sensors > 0) {
        EXPECT_EQ(l.usb_devicename[1], c.devicename);
        EXPECT_EQ(l.usb_sensortype[1], c.sensortype);
        EXPECT_EQ(l.usb_serial[1], c.serial);
        EXPECT_EQ(l.usb_comport[1], c.comport);
    }
    // Walks all port numbers, so a name filed in a wrong slot fails as well as a missing one. With
    // com_number 0 the whole table must stay empty.
    for (int n = 1; n <= DeviceListing::max_com; ++n) {
        EXPECT_EQ(l.barcode_list_present[size_t(n)], n == c.com_number) << "COM" << n;
        EXPECT_EQ(l.barcode_list_name[size_t(n)], n == c.com_number ? c.com_name : QString()) << "COM" << n;
    }
}

// The PNP ID is cut at "::" into a prefix, the sensor type and the serial, and an underscore
// becomes a blank: "VQ::TT50_::A_123" gives type "TT50" and serial "A 123". In "X:::SER" the
// separators at positions 1 and 2 overlap, so the type between them is empty and shows as "-",
// while the serial is still "SER".
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DeviceListingCases,
    ::testing::Values(
        ListingCase{"named vq-TT Device: a sensor whatever its ID", device("vq-TT Device (COM3)", "FTDIBUS\\X", "FTDIBUS\\X"),
                    1, "vq-TT Device", "-", "COM3", "COM3", 3, "vq-TT Device"},
        ListingCase{"maker's vendor and product 5454: a sensor",
                    device("USB Serial Device (COM7)", sensor_id + "X", sensor_id + "VQ::TT50_::A_123"), 1,
                    "USB Serial Device", "TT50", "A 123", "COM7", 7, "USB Serial Device"},
        ListingCase{"other vendor: only the COM name table", device("Prolific USB-to-Serial (COM4)", "USB\\VID_067B&PID_2303\\1"),
                    0, {}, {}, {}, {}, 4, "Prolific USB-to-Serial"},
        ListingCase{"no (COM in the name: ignored", device("vq-TT Device", sensor_id + "1"), 0, {}, {}, {}, {}, 0, {}},
        ListingCase{"lower-case (com counts", device("vq-TT Device (com5)", "X"), 1, "vq-TT Device", "-", "COM5", "COM5", 5,
                    "vq-TT Device"},
        ListingCase{"one separator: type - and the port as serial", device("S (COM9)", sensor_id + "1", "A::B"), 1, "S", "-",
                    "COM9", "COM9", 9, "S"},
        ListingCase{"adjacent separators count twice", device("S (COM9)", sensor_id + "1", "X:::SER"), 1, "S", "-", "SER",
                    "COM9", 9, "S"},
        ListingCase{"port number 100 is no COM name", device("vq-TT Device (COM100)", "X"), 1, "vq-TT Device", "-", "COM100",
                    "COM100", 0, {}},
        ListingCase{"no number behind (COM", device("vq-TT Device (COMx)", "X"), 1, "vq-TT Device", "-", "COMX", "COMX", 0, {}},
        ListingCase{"product 5455 is no sensor", device("D (COM2)", "USB\\VID_1FC9&PID_5455\\1"), 0, {}, {}, {}, {}, 2, "D"}),
    [](const ::testing::TestParamInfo<ListingCase> &case_info) {
        // GoogleTest accepts just letters, digits and underscores in case names. The names must
        // also stay unique, so two descriptions may not differ in punctuation alone.
        std::string name = case_info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(DeviceListing, GetComportFindsBySerialTrimmedAndCaseSensitive)
{
    const std::vector<DeviceRecord> devices{device("A (COM3)", sensor_id + "1", "x::T_::SER1"),
                                            device("B (COM4)", sensor_id + "2", "x::T_::SER2")};
    DeviceListing l;
    l.usb_vendor_id = QStringLiteral("1FC9");
    l.records = [devices] { return devices; };
    // Nothing has been enumerated yet, so this call also has to fill the listing.
    EXPECT_EQ(l.get_comport("*"), "COM3") << "the first listed sensor";
    EXPECT_EQ(l.get_comport("  SER2 "), "COM4");
    EXPECT_EQ(l.get_comport("ser2"), "") << "letter case counts";
    // An empty or blank serial finds nothing; it is not a short form of "*".
    EXPECT_EQ(l.get_comport(""), "");
    EXPECT_EQ(l.get_comport("   "), "");
    EXPECT_EQ(l.get_comport("NOPE"), "");
    EXPECT_EQ(l.usb_sensortype[1], "T");
}

TEST(DeviceListing, SensorWithoutSerialIsFoundByItsPortName)
{
    // "none" has no separator, so the serial falls back to the port name, and COM12 becomes the
    // key to search for.
    DeviceListing l = listing_of({device("vq-TT Device (COM12)", "X", "none")});
    EXPECT_EQ(l.get_comport("COM12"), "COM12");
}

TEST(DeviceListing, LaterEqualSerialWins)
{
    // Both PNP IDs end in serial S. The search by serial keeps the last match, COM8, whereas "*"
    // takes entry 1, COM3.
    DeviceListing l = listing_of({device("A (COM3)", sensor_id, "::x::S"), device("B (COM8)", sensor_id, "::y::S")});
    EXPECT_EQ(l.get_comport("S"), "COM8");
    EXPECT_EQ(l.get_comport("*"), "COM3");
}

TEST(DeviceListing, EmptyListingReturnsNothingForStar)
{
    DeviceListing l = listing_of({});
    EXPECT_EQ(l.usb_count, 0);
    EXPECT_EQ(l.get_comport("*"), "");
}

TEST(DeviceListing, CompatibilityLayerListsEveryOpenablePort)
{
    DeviceListing l;
    // In this mode the sensor list comes from the openable ports, in their order, with
    // placeholders for name and type because a bare port tells neither.
    l.running_wine = true;
    l.openable_ports = [] { return QStringList{"COM1", "COM3", "\\\\.\\COM12"}; };
    EXPECT_EQ(l.get_comport("*"), "COM1");
    EXPECT_EQ(l.usb_count, 3);
    EXPECT_EQ(l.usb_sensortype[2], "-----");
    EXPECT_EQ(l.usb_serial[2], "");
    EXPECT_EQ(l.usb_devicename[2], "-");
    EXPECT_TRUE(l.barcode_list_present[1]);
    EXPECT_TRUE(l.barcode_list_present[3]);
    EXPECT_FALSE(l.barcode_list_present[12]) << "a port listed under its \\\\.\\ name stays out of the table";
    EXPECT_EQ(l.usb_comport[3], "\\\\.\\COM12");
}

TEST(DeviceListing, ExtraDevicesGetAliasNumbersAndPorts)
{
    ComPortAliases aliases;
    // Entries are split at ";" and their fields at "|". The empty entry and the one without a path
    // are dropped, and Beta, which has just path and name, gets empty IDs. Alias numbers run from
    // 1 over the records that remain.
    const auto records = extra_serial_device_records(
        "/dev/a|Alpha|USB\\VID_1FC9&PID_5454\\S1|P1;;/dev/b|Beta;|NoPath|x", aliases);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "Alpha (COM1)");
    EXPECT_EQ(records[0].deviceId, "USB\\VID_1FC9&PID_5454\\S1");
    EXPECT_EQ(records[0].pnpDeviceId, "P1");
    EXPECT_EQ(records[1].name, "Beta (COM2)");
    EXPECT_EQ(records[1].deviceId, "");
    EXPECT_EQ(aliases.path_for(2), "/dev/b");
    EXPECT_EQ(com_port_number("COM2"), 2);
    // 0 stands for "no COM number", which includes the prefixed device form.
    EXPECT_EQ(com_port_number("COM"), 0);
    EXPECT_EQ(com_port_number("\\\\.\\COM12"), 0);
}

TEST(DeviceListing, SimulatedSensorPresentedThroughTheEnvironmentIsFound)
{
    sensor_sim::SimOptions o;
    o.pty = true;
    sensor_sim::SensorSim sim(o);
    ASSERT_TRUE(sim.start());
    // The listing below keeps its own vendor setting, so the announced ID is built from the
    // configured vendor rather than the 1FC9 of the other tests.
    const QString id = QStringLiteral("USB\\VID_%1&PID_5454\\").arg(BRISVANE_USB_VENDOR_ID);
    // Has to be set before get_comport enumerates. The second device has a path that does not
    // exist.
    qputenv("BRISVANE_EXTRA_SERIAL_DEVICES",
            (sim.pty_path() + "|Brisvane Sensor|" + id + "SIM|" + id + "vq::TT50_::SIM000000001").toLocal8Bit() +
                ";/nonexistent/tty|Gone|" + id.toLocal8Bit() + "G|x::T_::GONE");
    DeviceListing l;
    const QString port = l.get_comport("*");
    ASSERT_FALSE(port.isEmpty());
    // The listing reports an alias such as COM1; the shared station table leads from its number
    // back to the pseudo terminal.
    EXPECT_EQ(ComPortAliases::station().path_for(com_port_number(port)), sim.pty_path());
    EXPECT_EQ(l.get_comport("SIM000000001"), port);
    EXPECT_EQ(l.get_comport("GONE"), "") << "a device whose node is gone is not listed";
    // Entries count from 1, so usb_count is itself the index of the last one.
    EXPECT_EQ(l.usb_sensortype[l.usb_count], "TT50");
    // The environment belongs to the whole process, so later tests would otherwise see these
    // devices too.
    qunsetenv("BRISVANE_EXTRA_SERIAL_DEVICES");
}
