/*
 * Copies a formula from left to right and rewrites the cell references on the way. Each pass of
 * the main loop takes a whole token (string, bracket, sheet name, error, name or number) or else
 * one character, because the tail of a half-read token could look like a cell. Where a reference
 * may start, parse_reference tries it with parse_end for each side, and the caller's function then
 * changes or rejects it. Both parsers move their position only on success, so a failed try leaves
 * the text to the other branches.
 */
#include "exports/report/formula_references.h"

#include "exports/report/cell_reference.h"

namespace report {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters that continue a name, a function or a sheet name written without quotes.
bool is_name_char(char c)
{
    // In UTF-8 every byte of a non-ASCII character is 0x80 or above; the cast is needed because
    // char may be signed.
    return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '\\' || c == '?' || c == '$'
        || static_cast<unsigned char>(c) >= 0x80;
}

enum class EndKind { none, cell, column, row };

// Reads "$A$1", "A", "$3" at `pos`; does not look past the end.
EndKind parse_end(std::string_view s, size_t &pos, ReferenceEnd &end)
{
    size_t p = pos;
    end = ReferenceEnd{};
    // Booked to the column for now; when no letters follow, it is handed to the row below.
    if (p < s.size() && s[p] == '$') {
        end.column_absolute = true;
        ++p;
    }
    const size_t letters_at = p;
    // A fourth letter is read so that column_number sees it and rejects a name such as "ABCD1".
    while (p < s.size() && is_letter(s[p]) && p - letters_at < 4)
        ++p;
    const size_t letter_count = p - letters_at;
    if (letter_count > 0) {
        end.column = column_number(s.substr(letters_at, letter_count));
        if (end.column == 0)
            return EndKind::none;
        if (p < s.size() && s[p] == '$') {
            end.row_absolute = true;
            ++p;
        }
    } else {
        // A whole-row end: its "$" belongs to the row.
        end.row_absolute = end.column_absolute;
        end.column_absolute = false;
    }
    const size_t digits_at = p;
    long row = 0;
    while (p < s.size() && is_digit(s[p])) {
        row = row * 10 + (s[p] - '0');
        // Stops before row can overflow on a long number.
        if (row > max_sheet_rows)
            return EndKind::none;
        ++p;
    }
    const bool has_row = p > digits_at;
    if (has_row && row == 0)
        return EndKind::none;
    end.row = int(row);
    // What follows decides too: "LOG10(" looks like column LOG, row 10, but is a function, and
    // "Jan!" is a sheet name.
    if (p < s.size() && (is_name_char(s[p]) || s[p] == '(' || s[p] == '[' || s[p] == '!'))
        return EndKind::none;
    EndKind kind;
    if (letter_count > 0 && has_row)
        kind = EndKind::cell;
    else if (letter_count > 0) {
        if (end.row_absolute)
            return EndKind::none; // "A$" is nothing
        kind = EndKind::column;
    } else if (has_row)
        kind = EndKind::row;
    else
        return EndKind::none;
    pos = p;
    return kind;
}

// Reads a reference (single cell, cell range, column range, row range) at
// `pos`. A column or a row alone is not a reference (a name or a number).
bool parse_reference(std::string_view s, size_t &pos, FormulaReference &ref)
{
    size_t p = pos;
    const EndKind first = parse_end(s, p, ref.first);
    if (first == EndKind::none)
        return false;
    if (p < s.size() && s[p] == ':') {
        size_t q = p + 1;
        const EndKind last = parse_end(s, q, ref.last);
        // Both sides must be of one kind. For "A1:B" only "A1" is taken, and the main loop goes on
        // at the colon.
        if (last == first) {
            ref.is_range = true;
            pos = q;
            return true;
        }
    }
    if (first != EndKind::cell)
        return false;
    ref.is_range = false;
    // Overwrites what a failed try at the second side may have left in ref.last.
    ref.last = ref.first;
    pos = p;
    return true;
}

} // namespace

void append_reference_end(std::string &out, const ReferenceEnd &end)
{
    // A zero column or row is left out, which gives "7" for a whole row and "C" for a whole
    // column.
    if (end.column > 0) {
        if (end.column_absolute)
            out += '$';
        append_column_letters(out, end.column);
    }
    if (end.row > 0) {
        if (end.row_absolute)
            out += '$';
        out += std::to_string(end.row);
    }
}

std::string rewrite_formula_references(std::string_view s, const ReferenceRewriter &rewrite)
{
    std::string out;
    out.reserve(s.size() + 8);
    size_t i = 0;

    std::string sheet_name; // unquoted; owned here so the view stays valid
    auto emit_reference = [&](size_t &pos, bool external, bool with_sheet) -> bool {
        FormulaReference ref;
        size_t p = pos;
        if (!parse_reference(s, p, ref))
            return false;
        ref.external = external;
        // A view into sheet_name, valid only until the next sheet name is read.
        if (with_sheet)
            ref.sheet = sheet_name;
        // References marked external are copied as written and do not reach the callback. For
        // others a false result replaces the whole reference, after any sheet prefix already
        // written: "Data!B2" becomes "Data!#REF!".
        if (external || !rewrite(ref)) {
            if (external)
                out.append(s.substr(pos, p - pos));
            else
                out += "#REF!";
        } else {
            // Written from the parsed numbers, so "b2" comes out as "B2" even when nothing moved.
            append_reference_end(out, ref.first);
            if (ref.is_range) {
                out += ':';
                append_reference_end(out, ref.last);
            }
        }
        pos = p;
        return true;
    };

    bool external_pending = false; // "[1]" was just read
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == '"') {
                    if (j + 1 < s.size() && s[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed string runs to the end of the formula; the minimum keeps j in range.
            j = std::min(j + 1, s.size());
            out.append(s.substr(i, j - i));
            i = j;
            external_pending = false;
            continue;
        }
        if (c == '[') {
            // External workbook index or a structured reference: copied as is.
            size_t j = i;
            // Counting the depth takes nested brackets, as in "Table1[[#All],[Size]]", as one
            // piece.
            int depth = 0;
            bool digits_only = true;
            for (; j < s.size(); ++j) {
                if (s[j] == '[')
                    ++depth;
                else if (s[j] == ']') {
                    if (--depth == 0)
                        break;
                } else if (!is_digit(s[j]))
                    digits_only = false;
            }
            j = std::min(j + 1, s.size());
            out.append(s.substr(i, j - i));
            i = j;
            // Digits alone, as in "[1]", announce a sheet of another workbook. The mark holds for
            // the very next token only.
            external_pending = digits_only;
            continue;
        }
        if (c == '\'') {
            // Quoted sheet name: 'My sheet'!A1, '' stands for one quote.
            size_t j = i + 1;
            std::string name;
            while (j < s.size()) {
                if (s[j] == '\'') {
                    if (j + 1 < s.size() && s[j + 1] == '\'') {
                        name += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += s[j++];
            }
            if (j + 1 < s.size() && s[j] == '\'' && s[j + 1] == '!') {
                out.append(s.substr(i, j + 2 - i));
                i = j + 2;
                sheet_name = name;
                // If no reference follows, as in 'My sheet'!Total, i stays behind the "!" and the
                // next pass copies the name.
                emit_reference(i, external_pending, true);
            } else {
                j = std::min(j + 1, s.size());
                out.append(s.substr(i, j - i));
                i = j;
            }
            external_pending = false;
            continue;
        }
        if (c == '#') {
            // Error literal ("#REF!", "#N/A", "#DIV/0!", "#NAME?").
            size_t j = i + 1;
            while (j < s.size() && (is_letter(s[j]) || is_digit(s[j]) || s[j] == '/'))
                ++j;
            if (j < s.size() && (s[j] == '!' || s[j] == '?'))
                ++j;
            out.append(s.substr(i, j - i));
            i = j;
            external_pending = false;
            continue;
        }
        if (is_name_char(c)) {
            // Tried before names because "B2" also consists of name characters. Right after "[1]"
            // it is skipped, since a sheet name is expected first.
            if (!external_pending && emit_reference(i, false, false))
                continue;
            // A name, a function, a number, or an unquoted sheet name before "!".
            size_t j = i;
            if (is_digit(c)) {
                while (j < s.size() && (is_digit(s[j]) || s[j] == '.'))
                    ++j;
                // The exponent belongs to the number; otherwise the "E3" of "1E3" would be read as
                // a cell next.
                if (j < s.size() && (s[j] == 'E' || s[j] == 'e')) {
                    size_t k = j + 1;
                    if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                        ++k;
                    if (k < s.size() && is_digit(s[k])) {
                        j = k;
                        while (j < s.size() && is_digit(s[j]))
                            ++j;
                    }
                }
            } else {
                // Takes the name whole, so the end of "rate_A1" is not seen as a cell.
                while (j < s.size() && is_name_char(s[j]))
                    ++j;
            }
            if (j < s.size() && s[j] == '!' && !is_digit(c)) {
                out.append(s.substr(i, j + 1 - i));
                sheet_name.assign(s.substr(i, j - i));
                i = j + 1;
                emit_reference(i, external_pending, true);
            } else {
                out.append(s.substr(i, j - i));
                i = j;
            }
            external_pending = false;
            continue;
        }
        out += c;
        ++i;
        external_pending = false;
    }
    return out;
}

} // namespace report
