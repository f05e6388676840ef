#pragma once

#include <functional>
#include <string>
#include <string_view>

// Finds the cell references in a stored formula (the text of <f>, a defined
// name, a chart series range, a conditional-format rule) so that they can be
// moved when rows are inserted. Everything that is not a reference (strings,
// function names, defined names, structured table references, errors) is
// copied unchanged.
namespace report {

struct ReferenceEnd {
    int row = 0;    // 0: whole-column reference ("A:A")
    int column = 0; // 0: whole-row reference ("2:5")
    bool row_absolute = false;
    bool column_absolute = false;
};

struct FormulaReference {
    std::string_view sheet; // as named in the formula, unquoted; empty: the formula's own sheet
    bool external = false;  // "[1]Sheet1!A1": a cell of another workbook
    bool is_range = false;
    ReferenceEnd first;
    ReferenceEnd last; // equals `first` for a single cell
};

// Called for every reference; may change the rows and columns. Returning false
// turns the reference into "#REF!" (its cells were deleted).
using ReferenceRewriter = std::function<bool(FormulaReference &)>;

std::string rewrite_formula_references(std::string_view formula, const ReferenceRewriter &rewrite);

// Appends one reference end as written in a formula ("$B$12", "C", "$7").
void append_reference_end(std::string &out, const ReferenceEnd &end);

} // namespace report
