/*
 * Pins down the built-in message texts and the behaviour of the table that holds them. The
 * expected spelling and indexes are written out by hand here, so a change in the defaults shows up
 * as a difference and is not simply copied. The remaining tests cover access outside the table,
 * how codes are turned into indexes, and what a reset leaves alone.
 */
#include "core/texts/default_message_texts.h"
#include "core/texts/message_texts.h"

#include <gtest/gtest.h>
#include <set>

namespace {
struct Sample {
    int index;
    const char *text; // UTF-8
};

// Entries from every range of the table, with the texts' own spelling.
const Sample samples[] = {
    {0, "Connection to Sensor lost!"},
    {10, "IP Adress Format not correct"},
    {11, "Do you want to open the exportet file?"},
    {18, "Parameter file belongs to a differen Sensor type! Continue anyway?"},
    {19, "Footswitch not found!"},
    {24, "Delete long term values also?"},
    {29, "Firmware newer than expected. Please update Kestrix TT!"},
    {31, "Wait for Sensor"},
    {43, "Angle [\xC2\xB0]"},
    {77, "The calibration data will be overwritten!!!!!!"},
    {78, "Continue anyway="},
    {82, "Speed (rpm) / Time"},
    {98, "Error opening external angle sensor!"},
    {101, "User parameter structure fault! Loading default values!"},
    {200, "Calibration parameter error!"},
    {202, "Rotor data communication error!"},
    {300, "Count"},
    {303, "Max. "},
    {304, "Min. "},
    {308, "Angleunit"},
    {325, "ivrel Torque/Force"},
    {327, "ivrel Result"},
    {400, "OK"},
    {407, "Angle blow limit!"},
    {513, "Database connection successful"},
    {514, "Database connection failed!"},
};

// Every index that has a default, by range.
std::set<int> indexes_with_defaults()
{
    // Kept apart from default_message_texts() on purpose: a list derived from it could not reveal
    // an entry added or lost there. A new default has to be entered here as well.
    std::set<int> with{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                       24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45,
                       46, 47, 60, 75, 76, 77, 78, 80, 81, 82, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 95, 96, 97, 98, 101,
                       200, 201, 202, 513, 514};
    for (int i = 300; i <= 327; ++i)
        with.insert(i);
    for (int i = 400; i <= 407; ++i)
        with.insert(i);
    return with;
}
} // namespace

TEST(MessageTexts, DefaultsKeepTheStationsExactSpelling)
{
    MessageTable table;
    table.assign_defaults();
    for (const Sample &s : samples)
        EXPECT_EQ(table[s.index], QString::fromUtf8(s.text)) << s.index;
    // The blank at the end is part of the text and easy to lose in an edit, so it is compared once
    // more as bytes.
    EXPECT_EQ(table[303].toUtf8(), QByteArray("Max. "));
    // "Angle [" takes up positions 0 to 6, so the degree sign is the single character at 7,
    // although it is two bytes in UTF-8.
    EXPECT_EQ(table[43].at(7).unicode(), 0x00B0);
}

TEST(MessageTexts, ExactlyTheListedIndexesHaveDefaults)
{
    MessageTable table;
    table.assign_defaults();
    const std::set<int> with = indexes_with_defaults();
    // Comparing the sizes catches what the loop below cannot, such as a default that is listed
    // twice.
    EXPECT_EQ(with.size(), default_message_texts().size());
    for (int i = 0; i < MessageTable::count; ++i)
        EXPECT_EQ(table[i].isEmpty(), with.count(i) == 0) << i;
}

TEST(MessageTexts, DefaultsAreListedOnceInIndexOrder)
{
    // Starts below zero so that index 0 passes. Requiring each index to be strictly greater than
    // the last rules out duplicates as well as disorder.
    int previous = -1;
    for (const DefaultMessageText &entry : default_message_texts()) {
        EXPECT_GT(entry.index, previous);
        EXPECT_LT(entry.index, MessageTable::count);
        previous = entry.index;
    }
}

TEST(MessageTexts, IndexesOutsideTheTableReadEmptyAndIgnoreWrites)
{
    MessageTable table;
    table.assign_defaults();
    // The last valid index is 600, so 601 is the first one outside. The list also holds the
    // largest and smallest int, where index arithmetic could overflow.
    for (int index : {-1, -100000, 601, 602, 4096, 0x7FFFFFFF, int(0x80000000)}) {
        table.set(index, "x");
        EXPECT_TRUE(table[index].isEmpty()) << index;
    }
    table.set(600, "last");
    EXPECT_EQ(table[600], "last");
}

TEST(MessageTexts, SensorErrorAndResultRangesShareTheTable)
{
    MessageTable table;
    table.assign_defaults();
    // Error code 5 reads 105, which has no default; code $101 reads 201.
    EXPECT_TRUE(table[100 + 5].isEmpty());
    // The code's base of $100 is taken off first: 0x101 - 0x100 = 1, which gives entry 201.
    EXPECT_EQ(table[200 + 0x101 - 0x100], "Sensor offset error!");
    // Result code 2 (low 12 bits) reads 402.
    EXPECT_EQ(table[400 + (0x7002 & 0x0FFF)], "Window 1, above limit!");
    // Grid columns 28 to 43 have empty headers by default.
    for (int column = 28; column <= 43; ++column)
        EXPECT_TRUE(table[300 + column].isEmpty()) << column;
}

TEST(MessageTexts, AssigningDefaultsEmptiesOnlyTheFirst501Entries)
{
    MessageTable table;
    // The three entries behave differently on a reset: 105 has no default and is emptied, 0 gets
    // its default back, and 550 lies past index 500 and keeps its text.
    table.set(105, "from a language file");
    table.set(0, "Verbindung verloren");
    table.set(550, "kept");
    table.assign_defaults();
    EXPECT_TRUE(table[105].isEmpty());
    EXPECT_EQ(table[0], "Connection to Sensor lost!");
    EXPECT_EQ(table[550], "kept");
}
