/*
 * Checks how numbers become text in the selected unit: the fixed-point formatter, the unit tables,
 * the choice of decimals and the TorqueScale that combines them. A scale turns raw counts or Nm
 * values into text once it has a range and a unit, and one test leaves the range out to see what
 * it falls back to. The last test covers which value boxes are shown.
 */
#include "core/values/units.h"

#include <gtest/gtest.h>
#include <ostream>

// `p` is the number of significant digits and `d` the number of decimals. The value is rounded to
// `p` digits first and then written with `d` decimals.
struct FixedCase {
    int p;
    int d;
    double value;
    const char *expected;
};

// Each case by its numbers, in the test list and in a failure.
void PrintTo(const FixedCase &c, std::ostream *os)
{
    *os << "p" << c.p << " d" << c.d << " " << c.value << " gives " << c.expected;
}

class UnitsFixed : public ::testing::TestWithParam<FixedCase> {};

TEST_P(UnitsFixed, WritesTheStationsFixedPointForm)
{
    const auto &c = GetParam();
    EXPECT_EQ(fixed(c.p, c.d, c.value).toStdString(), c.expected) << c.p << "," << c.d << " " << c.value;
}

// With three significant digits 999.96 rounds to 1000, which has four digits before the point, so
// the exponent form stays. A value that rounds to zero loses its sign: -0.01 at one decimal gives
// "0.0".
INSTANTIATE_TEST_SUITE_P(Table, UnitsFixed,
                         ::testing::Values(FixedCase{6, 3, 20.0, "20.000"}, FixedCase{6, 6, 0.0245678, "0.024568"},
                                           FixedCase{6, 0, 20000, "20000"}, FixedCase{6, 2, 1234.5678, "1234.57"},
                                           // Six significant digits win over eight decimals.
                                           FixedCase{6, 8, 1.23456789, "1.23457000"},
                                           FixedCase{5, 1, -1.0, "-1.0"}, FixedCase{3, 2, 0.0, "0.00"},
                                           FixedCase{3, 1, -0.01, "0.0"}, FixedCase{10, 3, 0.5, "0.500"},
                                           FixedCase{8, 1, 1000.04, "1000.0"}, FixedCase{3, 1, 12.3, "12.3"},
                                           FixedCase{3, 1, 999.96, "1.00E+03"}));

TEST(UnitsTables, FactorsAndTextsFollowTheSelection)
{
    EXPECT_EQ(unit_text(unit_type_torque, 7), QString::fromUtf8("kgf·cm"));
    EXPECT_EQ(unit_text(unit_type_force, 1), "mN");
    EXPECT_DOUBLE_EQ(unit_factor_of(unit_type_torque, 4), 141.611928936);
    // Indexes that name no entry fall back to the default unit.
    EXPECT_EQ(unit_text(unit_type_torque, 0), "Nm");
    EXPECT_EQ(unit_text(unit_type_force, 9), "N");
    EXPECT_EQ(axis_unit_texts(unit_type_force).speed, QString::fromUtf8("µm/s"));
    EXPECT_EQ(axis_unit_texts(unit_type_force).angle, QString::fromUtf8("µm"));
    EXPECT_EQ(axis_unit_texts(unit_type_torque).angle, QString::fromUtf8("°"));
}

TEST(UnitsDecimals, FollowTheFullScaleInTheSelectedUnit)
{
    // The larger the full scale, the fewer the decimals, from 0 at 20000 to 8 at 0.0001. A smaller
    // or zero full scale gives no value, and callers have to handle that.
    EXPECT_EQ(decimals_for_full_scale(20000), 0);
    EXPECT_EQ(decimals_for_full_scale(20), 3);
    EXPECT_EQ(decimals_for_full_scale(0.05), 6);
    EXPECT_EQ(decimals_for_full_scale(0.0001), 8);
    EXPECT_FALSE(decimals_for_full_scale(0.00005).has_value());
    EXPECT_FALSE(decimals_for_full_scale(0).has_value());
}

TEST(UnitsTorqueScale, TwentyNmSensorInNmAndMilliNm)
{
    TorqueScale scale;
    scale.set_range(20, 128);
    scale.set_unit(unit_type_torque, 3);
    // 32000 counts stand for the full scale, so 16000 counts are half of 20 Nm.
    EXPECT_EQ(scale.get_torque_string(32000), "20.000");
    EXPECT_EQ(scale.get_torque_string(16000), "10.000");
    EXPECT_DOUBLE_EQ(scale.get_torque_nm(16000), 10.0);
    EXPECT_DOUBLE_EQ(scale.get_torque(16000), 10.0);
    scale.set_unit(unit_type_torque, 1);
    EXPECT_EQ(scale.get_torque_string(32000), "20000");
    // This call takes a value in Nm, not counts, and still converts it: 20 Nm is 20000 mNm.
    EXPECT_EQ(scale.get_torque_string_value(20.0), "20000");
    EXPECT_EQ(scale.global_digits, 0);
}

TEST(UnitsTorqueScale, SmallRangeShowsSixDecimals)
{
    TorqueScale scale;
    scale.set_range(5, 126);
    scale.set_unit(unit_type_torque, 3);
    EXPECT_EQ(scale.get_torque_string_value(0.0245678), "0.024568");
    EXPECT_EQ(scale.global_digits, 6);
}

TEST(UnitsTorqueScale, MissingRangeFallsBackToChartDecimals)
{
    TorqueScale scale;
    scale.set_unit(unit_type_torque, 3);
    // Without a range the two conversions differ: the Nm value is 0, while the value in the
    // selected unit becomes huge. The text is then empty.
    EXPECT_EQ(scale.get_torque_nm(1000), 0.0);
    EXPECT_GT(scale.get_torque(1000), 1e21);
    EXPECT_TRUE(scale.get_torque_string(1000).isEmpty());
    // The callable supplies a pair of limits, 2.25 and -0.5, from which the decimals are taken
    // when there is no full scale. Here that gives two.
    EXPECT_EQ(scale.get_torque_string_value(1.5, [] { return std::pair{2.25, -0.5}; }), "1.50");
    EXPECT_EQ(scale.global_digits, 255);
}

TEST(UnitsTorqueScale, LoadedCurveValuesRoundToFourDecimals)
{
    TorqueScale scale;
    scale.set_unit(unit_type_torque, 3);
    // Four decimals are the upper limit and are not padded, so 2.5 stays "2.5".
    EXPECT_EQ(scale.get_torque_string_value_loaded(1.23456), "1.2346");
    EXPECT_EQ(scale.get_torque_string_value_loaded(2.5), "2.5");
}

TEST(UnitsValueItems, AngleBoxesNeedAnAngleSource)
{
    ValueItemInputs in;
    // Bits 0 to 5 ask for all six boxes. Box 3 appears with an external angle, but box 5 stays
    // hidden until the sensor itself measures an angle.
    in.visible_values_main = 0x003F;
    auto shown = visible_value_items(in);
    EXPECT_TRUE(shown[0] && shown[1] && shown[2] && shown[4]);
    EXPECT_FALSE(shown[3]);
    EXPECT_FALSE(shown[5]);
    in.external_angle = true;
    shown = visible_value_items(in);
    EXPECT_TRUE(shown[3]);
    EXPECT_FALSE(shown[5]);
    in.sensor_measures_angle = true;
    EXPECT_TRUE(visible_value_items(in)[5]);
}
