/*
 * Checks the table that gives device paths the numbers 1 to 99 and finds them again in both
 * directions, first in memory, then through the ports section of a settings file. A path has at
 * most one number and a number at most one path; 0 and an empty path mean that there is none. Most
 * tests use a table of their own, while the last one works on the shared station table and its
 * file.
 */
#include "core/platform/com_port_aliases.h"
#include "core/platform/ini_file.h"
#include "core/settings/station_settings.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

TEST(SettingsComPorts, NewDevicesGetTheLowestFreeNumberAndKeepIt)
{
    ComPortAliases table;
    EXPECT_EQ(table.number_for("/dev/ttyUSB0"), 1);
    EXPECT_EQ(table.number_for("/dev/ttyACM0"), 2);
    EXPECT_EQ(table.number_for("/dev/ttyUSB0"), 1);
    EXPECT_EQ(table.path_for(2), "/dev/ttyACM0");
    // find() just looks and returns 0 for an unknown path, whereas number_for() hands out a
    // number. With 1, 2 and 5 taken, the next new paths get 3, 4 and then 6.
    EXPECT_EQ(table.find("/dev/ttyS9"), 0);
    EXPECT_TRUE(table.assign(5, "/dev/pts/7"));
    EXPECT_EQ(table.number_for("/dev/ttyS9"), 3);
    EXPECT_EQ(table.number_for("/dev/ttyS10"), 4);
    EXPECT_EQ(table.number_for("/dev/ttyS11"), 6);
    EXPECT_EQ(table.number_for(""), 0);
    EXPECT_EQ(table.path_for(0), "");
    EXPECT_EQ(table.path_for(100), "");
    EXPECT_EQ(table.path_for(7), "");
}

TEST(SettingsComPorts, AssigningMovesAPathAndReplacesTheNumbersHolder)
{
    ComPortAliases table;
    table.assign(3, "/dev/a");
    table.assign(4, "/dev/b");
    // Path a leaves 3 for 4, and path b, which held 4, is left without a number.
    EXPECT_TRUE(table.assign(4, "/dev/a"));
    EXPECT_EQ(table.path_for(3), "");
    EXPECT_EQ(table.path_for(4), "/dev/a");
    EXPECT_EQ(table.find("/dev/b"), 0);
    EXPECT_FALSE(table.assign(0, "/dev/c"));
    EXPECT_FALSE(table.assign(100, "/dev/c"));
    EXPECT_FALSE(table.assign(5, ""));
}

TEST(SettingsComPorts, AllNinetyNineTakenGivesNoNumber)
{
    ComPortAliases table;
    for (int n = 1; n <= 99; ++n)
        ASSERT_EQ(table.number_for(QString("/dev/tty%1").arg(n)), n);
    // A full table refuses new paths but still answers for known ones, such as number 42.
    EXPECT_EQ(table.number_for("/dev/one-too-many"), 0);
    EXPECT_EQ(table.number_for("/dev/tty42"), 42);
}

TEST(SettingsComPorts, LivesInThePortsSectionOfTheSettingsFile)
{
    IniFile ini;
    // Key case and blanks around key and value do not matter. COM100, COM0, COM07 and COMx are no
    // valid numbers, COM4 repeats the path of COM1 and COM5 is empty, so 3 is the lowest free
    // number.
    ini.parse("[Program]\r\nversion=31100\r\n[ports]\r\ncom2=/dev/ttyUSB1\r\nCOM1 = /dev/ttyACM0 \r\nCOM100=/dev/x\r\n"
              "COM0=/dev/y\r\nCOM07=/dev/z\r\nCOMx=/dev/w\r\nCOM4=/dev/ttyACM0\r\nCOM5=\r\nnote=kept\r\n");
    ComPortAliases table;
    table.load(ini);
    EXPECT_EQ(table.path_for(1), "/dev/ttyACM0");
    EXPECT_EQ(table.path_for(2), "/dev/ttyUSB1");
    EXPECT_EQ(table.path_for(4), ""); // a second number for a known path
    EXPECT_EQ(table.path_for(7), "");
    EXPECT_EQ(table.number_for("/dev/new"), 3);

    table.store(ini);
    // Storing keeps the spelling of com2, removes COM4 and COM5, leaves foreign keys alone and
    // appends the new number at the end.
    EXPECT_EQ(ini.to_bytes(), QByteArray("[Program]\r\nversion=31100\r\n[ports]\r\ncom2=/dev/ttyUSB1\r\n"
                                         "COM1=/dev/ttyACM0\r\nCOM100=/dev/x\r\nCOM0=/dev/y\r\nCOM07=/dev/z\r\n"
                                         "COMx=/dev/w\r\nnote=kept\r\nCOM3=/dev/new\r\n"));
}

TEST(SettingsComPorts, ANewNumberIsSavedAtOnceWithoutTouchingOtherSettings)
{
    const QString file = brisvane_test::test_home() + "/ports/Brisvane.ini";
    {
        IniFile ini(file);
        ini.write_integer("Program", "version", 31100);
        ini.write_string("ports", "COM1", "/dev/ttyUSB0");
        ASSERT_TRUE(ini.save());
    }
    ComPortAliases table;
    table.load(IniFile(file));
    // From here on a new number is written to the file by number_for() itself; the test calls no
    // save.
    table.attach_file(file);
    EXPECT_EQ(table.number_for("/dev/ttyUSB3"), 2);
    EXPECT_EQ(brisvane_test::read_file(file),
              QByteArray("[Program]\r\nversion=31100\r\n[ports]\r\nCOM1=/dev/ttyUSB0\r\nCOM2=/dev/ttyUSB3\r\n"));

    ComPortAliases next_run;
    next_run.load(IniFile(file));
    EXPECT_EQ(next_run.find("/dev/ttyUSB3"), 2);
    EXPECT_EQ(next_run.number_for("/dev/ttyUSB9"), 3);
}

TEST(SettingsComPorts, StationTableUsesTheStationSettingsFile)
{
    ComPortAliases &table = ComPortAliases::station();
    EXPECT_EQ(table.attached_file(), settings_file_path());
    // The table is shared by the whole process, so the exact number depends on what was registered
    // before.
    const int n = table.number_for("/dev/station-test");
    EXPECT_GE(n, 1);
    EXPECT_EQ(IniFile(settings_file_path()).read_string("ports", QString("COM%1").arg(n), {}), "/dev/station-test");
    EXPECT_EQ(&ComPortAliases::station(), &table);
}
