/*
 * Converts between column letters, column numbers and A1 addresses. Letters act as base-26 digits
 * worth 1 to 26, with no zero, which is why the way back subtracts 1 before each division. Failed
 * parsing returns 0 or false, and parse_cell_address then leaves its output untouched.
 */
#include "exports/report/cell_reference.h"

namespace report {

int column_number(std::string_view letters)
{
    if (letters.empty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return 0;
        // "AB" gives 1 * 26 + 2 = 28; the limit of three letters keeps n far from overflow.
        n = n * 26 + (c - 'A' + 1);
    }
    return n <= max_sheet_columns ? n : 0;
}

void append_column_letters(std::string &out, int column)
{
    char buf[4];
    int len = 0;
    while (column > 0 && len < 4) {
        // 52 gives Z (51 % 26 = 25), then 51 / 26 = 1 gives A; the buffer holds the last letter
        // first, so it is emptied backwards to "AZ".
        const int rem = (column - 1) % 26;
        buf[len++] = char('A' + rem);
        column = (column - 1) / 26;
    }
    while (len > 0)
        out.push_back(buf[--len]);
}

std::string column_letters(int column)
{
    std::string s;
    append_column_letters(s, column);
    return s;
}

bool parse_cell_address(std::string_view text, CellAddress &out)
{
    size_t i = 0;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z')))
        ++i;
    const int column = column_number(text.substr(0, i));
    if (column == 0 || i == text.size())
        return false;
    long row = 0;
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return false;
        row = row * 10 + (text[j] - '0');
        // Checked after every digit, so a long run of digits cannot overflow row.
        if (row > max_sheet_rows)
            return false;
    }
    if (row < 1)
        return false;
    out.row = int(row);
    out.column = column;
    return true;
}

std::string format_cell_address(int row, int column)
{
    std::string s;
    append_column_letters(s, column);
    s += std::to_string(row);
    return s;
}

} // namespace report
