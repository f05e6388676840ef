#pragma once

#include "exports/report/band_layout.h"
#include "exports/report/moved_references.h"

#include <string>

// Parts beside a sheet that hold row positions of it: drawings (anchors of
// charts and pictures), tables, comments and their legacy drawing; and the
// charts, whose series name their ranges.
namespace report {

std::string move_drawing_anchors(const std::string &part, const BandLayout &layout);
std::string move_table(const std::string &part, const BandLayout &layout, const WorkbookLayouts &layouts);
std::string move_comments(const std::string &part, const BandLayout &layout);
std::string move_legacy_drawing_rows(const std::string &part, const BandLayout &layout);
std::string move_chart_ranges(const std::string &part, const WorkbookLayouts &layouts);

// Where an object anchored at zero-based row `row0` goes (it stays with the
// first copy of a band it sits in, as when rows are inserted below it).
int moved_anchor_row(int row0, const BandLayout &layout);

} // namespace report
