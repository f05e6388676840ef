#pragma once

#include <string>
#include <string_view>

// A1-style cell addresses as spreadsheet files store them. Rows and columns
// are counted from 1; the sheet limits are those of the .xlsx format.
namespace report {

constexpr int max_sheet_rows = 1048576;
constexpr int max_sheet_columns = 16384;

struct CellAddress {
    int row = 0;
    int column = 0;
};

// "A" -> 1, "XFD" -> 16384; 0 for anything else.
int column_number(std::string_view letters);
// 1 -> "A"; appends to `out`.
void append_column_letters(std::string &out, int column);
std::string column_letters(int column);

// Parses "B12" (no "$", no sheet); false for anything else.
bool parse_cell_address(std::string_view text, CellAddress &out);
std::string format_cell_address(int row, int column);

} // namespace report
