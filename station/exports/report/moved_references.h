#pragma once

#include "exports/report/band_layout.h"

#include <map>
#include <string>
#include <string_view>

// Moves the references of formulas, ranges and anchors when the bands of the
// sheets grow, so that a formula below a band, a chart over it or a print
// area keeps pointing at the same cells, and a range over a band covers every
// copy of it.
namespace report {

class WorkbookLayouts {
public:
    void set(const std::string &sheet_name, BandLayout layout);
    // Sheet names are matched without regard to case, as spreadsheet programs do.
    const BandLayout *find(std::string_view sheet_name) const;
    bool any_band() const { return any_band_; }

private:
    std::map<std::string, BandLayout> layouts_; // key: case-folded name
    bool any_band_ = false;
};

// Where a formula stands: its own sheet's layout, and for a formula inside a
// band, which band and which copy of it.
struct FormulaPlace {
    const BandLayout *sheet = nullptr;
    int band = -1;
    int copy = 0;
    // Chart series and formatted ranges: a single band cell stands for the
    // band's column, so it grows to cover every copy.
    bool cells_as_ranges = false;
};

std::string move_formula(std::string_view formula, const WorkbookLayouts &layouts, const FormulaPlace &place);

// A list of ranges as in sqref="A1:B2 D4"; ranges that vanish are dropped.
std::string move_range_list(std::string_view list, const BandLayout &layout);

// A relative formula of a shared-formula group, as written for the cell
// `rows`/`columns` away from the group's first cell.
std::string offset_formula(std::string_view formula, int rows, int columns);

} // namespace report
