/*
 * Checks the text-to-number conversions str2int and str2float, whose result for text they refuse
 * is 0 rather than an error. Two tables of texts run through one parameterised test each, and each
 * text goes through both the std::string_view and the QString overload, so the two must agree.
 * Separate tests cover the process locale and characters outside ASCII.
 */
#include "core/number_conversions.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cstring>
#include <string>
#include <limits>

// No row holds a proper zero, so an expected 0 means that the text is refused.
struct IntCase {
    const char *text;
    int32_t expected;
};

// Each case by its text (control characters escaped) and value, in the
// test list and in a failure.
void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << ::testing::PrintToString(std::string(c.text)) << " gives " << c.expected;
}

class Str2Int : public ::testing::TestWithParam<IntCase> {};

TEST_P(Str2Int, ConvertsOrGivesZero)
{
    EXPECT_EQ(str2int(std::string_view(GetParam().text)), GetParam().expected) << '"' << GetParam().text << '"';
    EXPECT_EQ(str2int(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

// Leading spaces are skipped, but a tab, a trailing space or any other leftover character refuses
// the whole text. Hex digits fill 32 bits and are read as signed: 0xFFFFFF9C is 4294967196, less
// 4294967296 gives -100. A decimal beyond the int32_t range gives 0 instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Table, Str2Int,
                         ::testing::Values(IntCase{"  -12", -12}, IntCase{"12 ", 0}, IntCase{"1 2", 0},
                                           IntCase{"0x1f", 31}, IntCase{"$1F", 31}, IntCase{"x1F", 31},
                                           IntCase{"X1f", 31}, IntCase{"0X1F", 31}, IntCase{"0xFFFFFF9C", -100},
                                           IntCase{"$FFFFFFFF", -1}, IntCase{"-$10", -16},
                                           IntCase{"0x100000000", 0}, IntCase{"2147483647", 2147483647},
                                           IntCase{"2147483648", 0}, IntCase{"-2147483648", INT32_MIN},
                                           IntCase{"-2147483649", 0}, IntCase{"", 0}, IntCase{"-", 0},
                                           IntCase{"0x", 0}, IntCase{"$", 0}, IntCase{"+7", 7},
                                           IntCase{"+-7", 0}, IntCase{"\t7", 0}, IntCase{"1.5", 0},
                                           IntCase{"007", 7}, IntCase{"0x1G", 0}));

struct FloatCase {
    const char *text;
    double expected;
};

void PrintTo(const FloatCase &c, std::ostream *os)
{
    *os << ::testing::PrintToString(std::string(c.text)) << " gives " << c.expected;
}

class Str2Float : public ::testing::TestWithParam<FloatCase> {};

TEST_P(Str2Float, ConvertsOrGivesZero)
{
    EXPECT_DOUBLE_EQ(str2float(std::string_view(GetParam().text)), GetParam().expected) << '"' << GetParam().text << '"';
    EXPECT_DOUBLE_EQ(str2float(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

// An exponent without digits refuses the text, and an overflow such as 1e999 gives 0, not
// infinity.
INSTANTIATE_TEST_SUITE_P(Table, Str2Float,
                         ::testing::Values(FloatCase{"1.5E3", 1500}, FloatCase{"-0.25", -0.25}, FloatCase{"1,5", 0},
                                           FloatCase{"", 0}, FloatCase{".5", 0.5}, FloatCase{"5.", 5},
                                           FloatCase{".", 0}, FloatCase{"  +2.5e-1", 0.25}, FloatCase{"2.5 ", 0},
                                           FloatCase{"1e", 0}, FloatCase{"1e+", 0}, FloatCase{"inf", 0},
                                           FloatCase{"nan", 0}, FloatCase{"0x10", 0}, FloatCase{"1e999", 0},
                                           FloatCase{"-", 0}, FloatCase{"12", 12}, FloatCase{"-1E-2", -0.01}));

TEST(Str2Float, IgnoresTheProcessLocale)
{
    ASSERT_TRUE(brisvane_test::use_comma_decimal_locale());
    // EXPECT, not ASSERT, so that a mismatch still reaches the return to the C locale below.
    EXPECT_DOUBLE_EQ(str2float("3.25"), 3.25);
    EXPECT_DOUBLE_EQ(str2float("3,25"), 0.0);
    brisvane_test::use_c_locale();
}

TEST(Str2Int, NonAsciiCharactersAreNotDigits)
{
    // These texts do not exist in Latin-1, which the table tests convert from, so they are built
    // from UTF-8 here.
    EXPECT_EQ(str2int(QString::fromUtf8("１２")), 0);
    EXPECT_EQ(str2int(QString::fromUtf8("12€")), 0);
}
