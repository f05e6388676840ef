/*
 * Checks how curve files are read, loaded into a chart and written, mostly against golden files in
 * graph_files. Loading has two stages: read_graph_file or parse_graph_file takes the text apart,
 * then open_graph_file puts the result into one series set of a chart and reports message, unit
 * type, external type and marker indexes. Writing goes the other way, from a chart through
 * build_graph_file to bytes. sample_curve ties both directions together, so it has to describe the
 * same curve as v14.kqg: change one and the other must follow.
 */
#include "core/curves/graph_file.h"
#include "core/texts/message_texts.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <numbers>

using brisvane_test::data_path;
using brisvane_test::read_file;

namespace {
GraphFileRead golden(const char *name) { return read_graph_file(data_path(QString("graph_files/") + name)); }

// The state is what the station knows before the open: whether a sensor is connected, its unit
// type (0 torque, 1 force) and its external type. Disconnected, the file's types win; connected, a
// different unit type refuses the file.
GraphOpenOutcome open_into(CurveChart &chart, SeriesSet set, const char *name, GraphOpenState state = {})
{
    return open_graph_file(chart, set, golden(name), state);
}

// The curve written to graph_files/v14.kqg: snug at the first sample, speed
// from the second, peak at the third.
CurveChart sample_curve()
{
    CurveChart c;
    const double torque[] = {12.5, 20, 30}, angle[] = {45, 90, 135}, time[] = {0.0125, 0.025, 0.0375},
                 external[] = {0, -1.5, 0};
    // Series 1 and 2 hold the same torques over angle and over time, 13 and 14 the external
    // values. All four get a point per sample, so one index means the same sample in each.
    for (int i = 0; i < 3; ++i) {
        c.series(1).add(angle[i], torque[i]);
        c.series(2).add(time[i], torque[i]);
        c.series(13).add(angle[i], external[i]);
        c.series(14).add(time[i], external[i]);
    }
    // Sample 0 gets no speed or power, so these four series hold two points against three of
    // torque, and their point 0 belongs to sample 1.
    for (int i = 1; i < 3; ++i) {
        const double speed = i == 1 ? 100 : 120, power = i == 1 ? 250 : 300;
        c.series(5).add(time[i], speed);
        c.series(7).add(angle[i], speed);
        c.series(9).add(time[i], power);
        c.series(11).add(angle[i], power);
    }
    // Marker series 17 lies over angle and 18 over time. Point 0 is the snug (sample 0: 45, 12.5)
    // and point 1 the peak (sample 2: 135, 30); the order matters, since both are plain points.
    c.series(17).add(45, 12.5);
    c.series(17).add(135, 30);
    c.series(18).add(0.0125, 12.5);
    c.series(18).add(0.0375, 30);
    return c;
}
} // namespace

struct NumberCase {
    double value;
    const char *text;
};

// The value too: 0 and -0 give the same text.
inline std::ostream &operator<<(std::ostream &os, const NumberCase &c) { return os << c.value << " as" << c.text; }

class GraphFileNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GraphFileNumber, HasTheFixed23CharacterForm)
{
    // The width is the sum of sign or blank, one digit, the point, 14 decimals, E, the exponent's
    // sign and four exponent digits: 1+1+1+14+1+1+4 = 23.
    const QByteArray t = graph_number(GetParam().value);
    EXPECT_EQ(t, GetParam().text);
    EXPECT_EQ(t.size(), 23);
}

// The edge cases are -0.0, which must lose its sign, 9.999999999999999, which rounds up at 14
// decimals and so has to carry into the exponent, and 1e-300, whose exponent is still padded to
// four digits.
INSTANTIATE_TEST_SUITE_P(Table, GraphFileNumber,
                         ::testing::Values(NumberCase{12.5, " 1.25000000000000E+0001"},
                                           NumberCase{0, " 0.00000000000000E+0000"},
                                           NumberCase{-0.0, " 0.00000000000000E+0000"},
                                           NumberCase{-0.001, "-1.00000000000000E-0003"},
                                           NumberCase{9.999999999999999, " 1.00000000000000E+0001"},
                                           NumberCase{1e-300, " 1.00000000000000E-0300"},
                                           NumberCase{123456.789, " 1.23456789000000E+0005"}));

TEST(GraphFileRead, Version10AddsOnlyTorquePoints)
{
    CurveChart c;
    c.series(6).add(1, 1); // stale reference speed
    const auto o = open_into(c, SeriesSet::reference, "v10.kqg");
    // -1 means there is no message to show.
    EXPECT_EQ(o.message, -1);
    ASSERT_TRUE(o.loaded);
    ASSERT_EQ(c.series(3).count(), 2u);
    EXPECT_DOUBLE_EQ(c.series(3).x(0), 10);
    EXPECT_DOUBLE_EQ(c.series(3).y(0), 1.5);
    EXPECT_DOUBLE_EQ(c.series(4).x(1), 0.002);
    EXPECT_DOUBLE_EQ(c.series(4).y(1), 2.5);
    // The whole reference set is emptied by the load, not just the series the file fills: the
    // point put into series 6 above must be gone although this version brings no speed.
    for (int n : {6, 8, 10, 12, 15, 16, 19, 20})
        EXPECT_TRUE(c.series(n).empty()) << n;
    EXPECT_TRUE(c.set_empty(SeriesSet::actual));
}

TEST(GraphFileRead, Version11ComputesPowerFromTorqueAndSpeed)
{
    CurveChart c;
    ASSERT_TRUE(open_into(c, SeriesSet::reference, "v11.kqg").loaded);
    ASSERT_EQ(c.series(10).count(), 2u);
    EXPECT_DOUBLE_EQ(c.series(10).x(0), 0.5);
    // Power is torque * 2 * pi * speed / 60: torque 2 at speed 60 gives 4 * pi, about 12.566.
    EXPECT_NEAR(c.series(10).y(0), 2 * 2 * std::numbers::pi * 60 / 60, 1e-12);
    EXPECT_DOUBLE_EQ(c.series(12).x(0), 90);
    EXPECT_DOUBLE_EQ(c.series(6).y(1), 30);
    // Torque -1 at speed 30 would give -pi; power is kept without its sign, so 3.1416 is expected.
    EXPECT_NEAR(c.series(10).y(1), std::fabs(-1 * 2 * std::numbers::pi * 30 / 60), 1e-12);
}

TEST(GraphFileRead, Version12ForceFileWhileDisconnectedStaysForce)
{
    CurveChart c;
    // The state says torque, the file says force. With no sensor connected the file's unit type is
    // taken over, while the external type is not in this version and ext_from_file stays false.
    const auto o = open_into(c, SeriesSet::actual, "v12.kqg", {false, 0, 'T'});
    ASSERT_TRUE(o.loaded);
    EXPECT_EQ(o.unit_type, 1);
    EXPECT_FALSE(o.ext_from_file);
    EXPECT_EQ(c.series(2).count(), 2u);
    ASSERT_EQ(c.series(5).count(), 1u); // the first line has no speed
    // The only speed point lies at the second line's time, so it was not moved to the first
    // sample.
    EXPECT_DOUBLE_EQ(c.series(5).x(0), 0.002);
    EXPECT_DOUBLE_EQ(c.series(9).y(0), 12.5);
}

TEST(GraphFileRead, Version13TakesTheExternalTypeWhileDisconnected)
{
    CurveChart c;
    // Both types in the state differ from the file's on purpose, so the values below can only come
    // from the file.
    const auto o = open_into(c, SeriesSet::reference, "v13.kqg", {false, 1, 'T'});
    ASSERT_TRUE(o.loaded);
    EXPECT_EQ(o.unit_type, 0);
    EXPECT_TRUE(o.ext_from_file);
    EXPECT_EQ(o.ext_tf, 'F');
    // The external series may be shorter than the torque series: one point here against at least
    // two in series 3.
    ASSERT_EQ(c.series(15).count(), 1u);
    EXPECT_DOUBLE_EQ(c.series(16).y(0), 3.5);
    EXPECT_DOUBLE_EQ(c.series(3).x(1), 2.5);
    EXPECT_DOUBLE_EQ(c.series(3).y(1), 1.5);
    EXPECT_DOUBLE_EQ(c.series(6).y(0), 10);
    EXPECT_DOUBLE_EQ(c.series(10).y(0), 20);
}

TEST(GraphFileRead, Version14GivesMarkersAndSnugIndexes)
{
    CurveChart c;
    const auto o = open_into(c, SeriesSet::actual, "v14.kqg", {false, 0, 'F'});
    ASSERT_TRUE(o.loaded);
    EXPECT_EQ(o.ext_tf, 'T');
    // The indexes count samples from 0, so peak 2 is the third line; the marker points checked
    // below lie at those samples' time and angle.
    EXPECT_EQ(o.snug_index, 0);
    EXPECT_EQ(o.peak_index, 2);
    ASSERT_EQ(c.series(18).count(), 2u);
    EXPECT_DOUBLE_EQ(c.series(18).x(0), 0.0125);
    EXPECT_DOUBLE_EQ(c.series(17).x(1), 135);
    EXPECT_EQ(c.series(5).count(), 2u);
    EXPECT_EQ(c.series(13).count(), 3u);
    EXPECT_DOUBLE_EQ(c.series(13).y(1), -1.5);
}

TEST(GraphFileRead, Version15IgnoresTheStepAndReadsCrAlone)
{
    CurveChart c;
    const auto o = open_into(c, SeriesSet::reference, "v15.kqg", {false, 0, 'T'});
    ASSERT_TRUE(o.loaded);
    EXPECT_EQ(o.unit_type, 1);
    EXPECT_EQ(o.ext_tf, 'T');
    EXPECT_EQ(c.series(4).count(), 2u);
    EXPECT_EQ(c.series(20).count(), 2u);
    EXPECT_DOUBLE_EQ(c.series(20).y(1), 7);
}

TEST(GraphFileRead, FailuresShowTheirMessageAndLeaveTheSetAlone)
{
    Messages.assign_defaults();
    struct Case {
        const char *file;
        GraphOpenState state;
        int message;
        const char *text;
    };
    // In the last two cases a sensor is connected and its unit type is the opposite of the file's:
    // 1 against the torque file v14, 0 against the force file v12.
    const Case cases[] = {
        {"unknown_version.kqg", {}, 3, "Unknown file format!"},
        {"only_version.kqg", {}, 4, "Cannot open graph file!"},
        {"empty_type_line.kqg", {}, 4, "Cannot open graph file!"},
        {"does_not_exist.kqg", {}, 4, "Cannot open graph file!"},
        {"v14.kqg", {true, 1, 'T'}, 2, "Sensor type (Torque/Force) does not match saved graph!"},
        {"v12.kqg", {true, 0, 'T'}, 2, "Sensor type (Torque/Force) does not match saved graph!"},
    };
    for (const Case &k : cases) {
        CurveChart c;
        // This point must survive the failed open, which shows that the set is cleared only once
        // the file is accepted.
        c.series(3).add(1, 2);
        const auto o = open_into(c, SeriesSet::reference, k.file, k.state);
        EXPECT_EQ(o.message, k.message) << k.file;
        // The default texts are assigned by the texts table; compare once it has them.
        if (!Messages[o.message].isEmpty()) {
            EXPECT_EQ(Messages[o.message], k.text) << k.file;
        }
        EXPECT_FALSE(o.loaded);
        EXPECT_EQ(c.series(3).count(), 1u) << k.file;
        // A refused file must not switch the station's unit: the outcome hands back the one from
        // the state.
        EXPECT_EQ(o.unit_type, k.state.unit_type);
    }
}

TEST(GraphFileWrite, SavedCurveMatchesTheGoldenFileByteForByte)
{
    EXPECT_EQ(build_graph_file(sample_curve(), 0, 'T'), read_file(data_path("graph_files/v14.kqg")));
}

TEST(GraphFileWrite, SaveLoadSaveIsIdentical)
{
    const QByteArray first = build_graph_file(sample_curve(), 0, 'T');
    CurveChart loaded;
    // Markers travel through the file as well, so a snug or peak lost in loading would change the
    // second text.
    ASSERT_TRUE(open_graph_file(loaded, SeriesSet::actual, parse_graph_file(first), {}).loaded);
    EXPECT_EQ(build_graph_file(loaded, 0, 'T'), first);
}

TEST(GraphFileWrite, SnugAtThePeakWritesOnlyP)
{
    CurveChart c;
    // One sample is snug and peak at once, so both marker points of each series coincide.
    c.series(1).add(1, 5);
    c.series(2).add(0.001, 5);
    c.series(17).add(1, 5);
    c.series(17).add(1, 5);
    c.series(18).add(0.001, 5);
    c.series(18).add(0.001, 5);
    const QByteArray text = build_graph_file(c, 0, 'F');
    // The second header line joins unit type and external type: 0 and 'F' make TF.
    EXPECT_TRUE(text.startsWith("KQG V1.4\r\nTF\r\n"));
    EXPECT_TRUE(text.endsWith(";P\r\n"));
    // Loading it back marks the peak as both points, so it saves the same.
    CurveChart back;
    open_graph_file(back, SeriesSet::actual, parse_graph_file(text), {});
    EXPECT_EQ(back.series(18).count(), 2u);
    EXPECT_EQ(build_graph_file(back, 0, 'F'), text);
}

TEST(GraphFileWrite, SpeedStaysWithItsOwnSampleAfterAGap)
{
    // Speed at samples 5..6 and 8..9 (none at 0..4 and 7): each line carries
    // the speed recorded with it.
    CurveChart c;
    for (int i = 0; i < 10; ++i) {
        const double t = 0.001 * (i + 1);
        c.series(1).add(i, i);
        c.series(2).add(t, i);
        // Speed points 0 to 3 belong to samples 5, 6, 8 and 9. A writer that paired by index or by
        // a fixed offset would give sample 7 the speed of sample 8.
        if (i >= 5 && i != 7) {
            c.series(5).add(t, 1000 + i);
            c.series(9).add(t, 2000 + i);
        }
    }
    const QList<QByteArray> lines = build_graph_file(c, 0, 'T').split('\n');
    for (int i = 0; i < 10; ++i) {
        const QList<QByteArray> f = lines[i + 2].split(';');
        if (i < 5 || i == 7) {
            EXPECT_TRUE(f[3].isEmpty() && f[4].isEmpty()) << i;
        } else {
            EXPECT_DOUBLE_EQ(f[3].trimmed().toDouble(), 1000 + i) << i;
            EXPECT_DOUBLE_EQ(f[4].trimmed().toDouble(), 2000 + i) << i;
        }
    }
}

TEST(GraphFileWrite, WritesAtOnceAndReplacesAnOlderFile)
{
    const QString path = QDir::tempPath() + "/graph_file_test_write.kqg";
    // A file left by an earlier run would turn the first write into a replacement, so it is
    // removed first.
    QFile::remove(path);
    ASSERT_TRUE(write_graph_file(path, "old"));
    ASSERT_TRUE(write_graph_file(path, build_graph_file(sample_curve(), 0, 'T')));
    EXPECT_EQ(read_file(path), read_file(data_path("graph_files/v14.kqg")));
    // A missing folder is not created; the write just returns false.
    EXPECT_FALSE(write_graph_file(QDir::tempPath() + "/no/such/folder/x.kqg", "x"));
}
