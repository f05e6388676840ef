// Formula references moved when bands grow: sheet "S" has a one-row band at
// row 4, written three times (rows 4 to 6), so rows below it move down by 2.

#include "exports/report/band_layout.h"
#include "exports/report/moved_references.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace report;

namespace {

// A formula in the template and what it has to become. The defaults describe a formula outside the
// band; cases inside it give the band's index and the copy, both counted from zero.
struct MoveCase {
    const char *formula;
    const char *expected;
    int band = -1; // formula inside the band: which band and copy
    int copy = 0;
};

// Each case by its formulas, in the test list and in a failure.
void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.formula << " to " << c.expected;
    if (c.band >= 0)
        *os << " in band " << c.band << " copy " << c.copy;
}

// Band takes its first row, its height and its number of copies. "Other" has a layout without
// bands, so references to it must stay as they are even when the same address on "S" moves.
WorkbookLayouts layouts_with(int copies)
{
    WorkbookLayouts l;
    l.set("S", BandLayout({Band{4, 1, copies}}));
    l.set("Other", BandLayout());
    return l;
}

// The formula is placed on sheet "S", so references without a sheet name follow that sheet's
// layout.
std::string moved(const WorkbookLayouts &l, const MoveCase &c)
{
    return move_formula(c.formula, l, FormulaPlace{l.find("S"), c.band, c.copy});
}

// Two fixtures, because each table of cases runs against its own number of copies: three here,
// none in the other.
class MovedFormula : public ::testing::TestWithParam<MoveCase> {};
class MovedFormulaEmptyBand : public ::testing::TestWithParam<MoveCase> {};

} // namespace

TEST_P(MovedFormula, PointsAtTheSameCellsAfterFilling)
{
    EXPECT_EQ(moved(layouts_with(3), GetParam()), GetParam().expected) << GetParam().formula;
}

// A range over the band grows, a single C4 stays at the first copy, and C5 becomes C7. Text in
// quotes, function names such as LOG10, numbers such as 1E+5, table columns, other workbooks ([1])
// and XFE5, past the last column XFD, are not references to move. Sheet names match in either
// case. In copy 2 a relative C4 becomes C6 and C$4 stays, so SUM(C$4:C4) is a running sum, while
// C$4:C$4 covers all the copies.
INSTANTIATE_TEST_SUITE_P(
    Table, MovedFormula,
    ::testing::Values(MoveCase{"SUM(C4:C4)", "SUM(C4:C6)"}, MoveCase{"C5", "C7"}, MoveCase{"$C$5", "$C$7"},
                      MoveCase{"C3", "C3"}, MoveCase{"C4", "C4"}, MoveCase{"SUM(C3:C5)", "SUM(C3:C7)"},
                      MoveCase{"SUM($A$1:$XFD$3)", "SUM($A$1:$XFD$3)"}, MoveCase{"SUM(C:C)", "SUM(C:C)"},
                      MoveCase{"SUM(5:5)", "SUM(7:7)"}, MoveCase{"SUM($4:$4)", "SUM($4:$6)"},
                      MoveCase{"\"C5\"&C5", "\"C5\"&C7"}, MoveCase{"\"a\"\"C5\"&C5", "\"a\"\"C5\"&C7"},
                      MoveCase{"LOG10(C5)", "LOG10(C7)"}, MoveCase{"S!C5+Other!C5", "S!C7+Other!C5"},
                      MoveCase{"'S'!C5", "'S'!C7"}, MoveCase{"s!C5", "s!C7"}, MoveCase{"[1]S!C5", "[1]S!C5"},
                      MoveCase{"Table1[Col]+C5", "Table1[Col]+C7"}, MoveCase{"Tb1[[#This Row],[A1]]", "Tb1[[#This Row],[A1]]"},
                      MoveCase{"#REF!+C5", "#REF!+C7"}, MoveCase{"1E+5+C5", "1E+5+C7"}, MoveCase{"2.5e-3*C5", "2.5e-3*C7"},
                      MoveCase{"IF(TRUE,C5,ABC)", "IF(TRUE,C7,ABC)"}, MoveCase{"_xlfn.STDEV.S(C4:C4)", "_xlfn.STDEV.S(C4:C6)"},
                      MoveCase{"XFD5+XFE5", "XFD7+XFE5"}, MoveCase{"SUM(C5 C6)", "SUM(C7 C8)"},
                      MoveCase{"Unknown!C5", "Unknown!C5"},
                      // Inside the band, in its third copy (row 6).
                      MoveCase{"C4*2", "C6*2", 0, 2}, MoveCase{"C$4", "C$4", 0, 2}, MoveCase{"SUM(C$4:C4)", "SUM(C$4:C6)", 0, 2},
                      MoveCase{"C4/SUM(C$4:C$4)", "C6/SUM(C$4:C$6)", 0, 2}, MoveCase{"C5+C3", "C7+C3", 0, 2},
                      MoveCase{"Other!C4", "Other!C4", 0, 2}));

TEST_P(MovedFormulaEmptyBand, LosesTheRemovedRows)
{
    EXPECT_EQ(moved(layouts_with(0), GetParam()), GetParam().expected) << GetParam().formula;
}

// A range that reaches outside the band loses only the removed row: C3:C5 ends at old row 5, now
// 4, and C4:C9 starts at old row 5, now 4, and ends at 8. A reference wholly inside it becomes
// #REF! and keeps its sheet name.
INSTANTIATE_TEST_SUITE_P(Table, MovedFormulaEmptyBand,
                         ::testing::Values(MoveCase{"SUM(C4:C4)", "SUM(#REF!)"}, MoveCase{"SUM(C3:C5)", "SUM(C3:C4)"},
                                           MoveCase{"C5", "C4"}, MoveCase{"C4", "#REF!"}, MoveCase{"S!C4", "S!#REF!"},
                                           MoveCase{"SUM(C4:C9)", "SUM(C4:C8)"}));

TEST(MovedFormula, ChartSeriesCellOverTheBandCoversEveryCopy)
{
    const WorkbookLayouts l = layouts_with(3);
    // No sheet is given for the chart, so each formula below names "S" itself.
    FormulaPlace chart;
    // Turns a single cell over the band into a range. In a cell formula C4 would stay C4, but a
    // series left that way would plot only the first copy.
    chart.cells_as_ranges = true;
    EXPECT_EQ(move_formula("'S'!$C$4", l, chart), "'S'!$C$4:$C$6");
    EXPECT_EQ(move_formula("'S'!$C$3", l, chart), "'S'!$C$3");
    EXPECT_EQ(move_formula("'S'!$C$5", l, chart), "'S'!$C$7");
}

TEST(MovedFormula, RangeListsGrowOverBandsAndDropVanishedRanges)
{
    // The list is separated by spaces and each entry is moved by itself. With zero copies C4
    // disappears from the list without a #REF!, and C5 moves up to become C4.
    EXPECT_EQ(move_range_list("C4 A1:B2 C5", BandLayout({Band{4, 1, 3}})), "C4:C6 A1:B2 C7");
    EXPECT_EQ(move_range_list("C4 C5", BandLayout({Band{4, 1, 0}})), "C4");
}

TEST(MovedFormula, SharedFormulaOffsetsMoveOnlyRelativeParts)
{
    // The offsets are rows, then columns. Down 2 and right 1, A1 becomes B3, C$1 changes only its
    // column and $D1 only its row.
    EXPECT_EQ(offset_formula("A1+$B$1+C$1+$D1", 2, 1), "B3+$B$1+D$1+$D3");
    EXPECT_EQ(offset_formula("SUM(A1:A2)", 3, 0), "SUM(A4:A5)");
    // Row 1 moved up by one would be row 0, which no sheet has.
    EXPECT_EQ(offset_formula("A1", -1, 0), "#REF!");
}

// The bands are passed out of order but numbered from the top, so index 0 is the band at row 2. It
// adds (4 - 1) * 2 = 6 rows and the other adds 1.
TEST(BandLayout, TwoBandsShiftTheRowsBetweenAndBelowThem)
{
    // Band A: rows 2-3 written 4 times (rows 2-9); band B: row 6 written twice.
    const BandLayout l({Band{6, 1, 2}, Band{2, 2, 4}});
    EXPECT_EQ(l.moved_row(1), 1);
    // Row 4 lies between the bands and moves by the first one's 6 rows; row 7, below both, moves
    // by 6 + 1 = 7.
    EXPECT_EQ(l.moved_row(4), 10);
    EXPECT_EQ(l.output_first_row(1), 12);
    // Row 3 in copy 3 of band 0: three copies of two rows come before it, so 3 + 3 * 2 = 9.
    EXPECT_EQ(l.map_in_copy(3, 0, 3), 9);
    EXPECT_EQ(l.map_in_copy(6, 1, 1), 13);
    EXPECT_EQ(l.moved_row(7), 14);
    EXPECT_EQ(*l.map_last(6), 13);
    // For a row inside a band, the first and last places differ: row 3 appears first at 3 and, in
    // the fourth copy, at 9. This is how a range's start and end move apart.
    EXPECT_EQ(*l.map_first(3), 3);
    EXPECT_EQ(*l.map_last(3), 9);
}
