/*
 * Rewrites the row numbers in formulas and range lists after bands have grown. WorkbookLayouts
 * keeps one BandLayout per sheet under a case-folded name; move_references picks the layout for
 * each reference and hands rewrite_formula_references a callback that edits the reference or
 * returns false to reject it. move_formula and move_range_list share that path, while
 * offset_formula shifts relative references by a fixed distance and needs no layout. Set the
 * layouts before moving formulas, because a reference to a sheet that is not found stays as it
 * was.
 */
#include "exports/report/moved_references.h"

#include "exports/report/cell_reference.h"
#include "exports/report/formula_references.h"

#include <QString>

namespace report {

namespace {

std::string fold_case(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
}

bool in_sheet(int row) { return row >= 1 && row <= max_sheet_rows; }

} // namespace

void WorkbookLayouts::set(const std::string &sheet_name, BandLayout layout)
{
    // Tested before the move below, which leaves `layout` in an unspecified state.
    if (!layout.empty())
        any_band_ = true;
    layouts_[fold_case(sheet_name)] = std::move(layout);
}

// The pointer refers into the map, so it stays valid while other sheets are added; setting the
// same sheet again changes the layout behind it.
const BandLayout *WorkbookLayouts::find(std::string_view sheet_name) const
{
    const auto it = layouts_.find(fold_case(sheet_name));
    return it == layouts_.end() ? nullptr : &it->second;
}

namespace {

template <class Resolve>
std::string move_references(std::string_view formula, const Resolve &layout_of, const FormulaPlace &place)
{
    return rewrite_formula_references(formula, [&](FormulaReference &ref) {
        const BandLayout *layout = ref.sheet.empty() ? place.sheet : layout_of(ref.sheet);
        if (!layout || layout->empty())
            return true;
        if (ref.first.row == 0)
            return true; // whole columns do not move
        // Compared by address: a reference that spells out the formula's own sheet still counts as
        // its own, provided place.sheet came from the same WorkbookLayouts.
        const bool own_band = place.band >= 0 && layout == place.sheet;
        // A relative row inside the formula's own band follows the copy the
        // formula stands in; an absolute one stays with the band as a whole.
        auto in_copy = [&](const ReferenceEnd &e) {
            return own_band && !e.row_absolute && layout->band_at(e.row) == place.band;
        };
        // The one case where a single cell may turn into a range. It stays a single cell when the
        // band row maps to just one row.
        if (!ref.is_range && place.cells_as_ranges && layout->band_at(ref.first.row) >= 0) {
            const auto range = layout->map_range(ref.first.row, ref.first.row);
            if (!range)
                return false;
            ref.first.row = range->first;
            ref.last = ref.first;
            ref.last.row = range->second;
            ref.is_range = range->first != range->second;
            return in_sheet(ref.last.row);
        }
        if (!ref.is_range) {
            if (in_copy(ref.first)) {
                ref.first.row = layout->map_in_copy(ref.first.row, place.band, place.copy);
            } else {
                const auto r = layout->map_first(ref.first.row);
                if (!r)
                    return false;
                ref.first.row = *r;
            }
            ref.last = ref.first;
            return in_sheet(ref.first.row);
        }
        // Each end is mapped by itself. In a band row 5 whose copies fill rows 5 to 7, D$5:D5
        // gives a running range: the absolute end takes range->first, 5, and the relative end
        // takes the row of the formula's copy, so the copy on row 7 gets D$5:D7.
        const auto range = layout->map_range(ref.first.row, ref.last.row);
        int first;
        int last;
        if (in_copy(ref.first))
            first = layout->map_in_copy(ref.first.row, place.band, place.copy);
        else if (range)
            first = range->first;
        else
            return false;
        if (in_copy(ref.last))
            last = layout->map_in_copy(ref.last.row, place.band, place.copy);
        else if (range)
            last = range->second;
        else
            return false;
        if (first > last)
            return false;
        ref.first.row = first;
        ref.last.row = last;
        return in_sheet(first) && in_sheet(last);
    });
}

} // namespace

std::string move_formula(std::string_view formula, const WorkbookLayouts &layouts, const FormulaPlace &place)
{
    if (!layouts.any_band())
        return std::string(formula);
    return move_references(formula, [&](std::string_view sheet) { return layouts.find(sheet); }, place);
}

std::string move_range_list(std::string_view list, const BandLayout &layout)
{
    if (layout.empty())
        return std::string(list);
    std::string out;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ')
            ++i;
        size_t j = i;
        while (j < list.size() && list[j] != ' ')
            ++j;
        if (j > i) {
            // A single cell is taken as a one-cell range, so that a format or
            // a rule on a band cell covers every copy of it.
            std::string range(list.substr(i, j - i));
            if (range.find(':') == std::string::npos)
                range += ':' + range;
            std::string moved = move_references(
                range, [&](std::string_view) { return &layout; }, FormulaPlace{&layout, -1, 0});
            // Undoes the doubling where nothing grew: "D3" went in as "D3:D3" and comes out as
            // "D3", but "D5" on a band with copies on rows 5 to 7 stays "D5:D7".
            const size_t colon = moved.find(':');
            if (colon != std::string::npos && moved.compare(0, colon, moved, colon + 1) == 0)
                moved.resize(colon);
            if (moved.find("#REF!") == std::string::npos) {
                if (!out.empty())
                    out += ' ';
                out += moved;
            }
        }
        i = j;
    }
    return out;
}

std::string offset_formula(std::string_view formula, int rows, int columns)
{
    // Shifts both ends, leaving absolute parts alone: with rows 3 and columns 1, A2 becomes B5 and
    // $B$1 stays. A row or column of 0 means the reference has none, so it must not be shifted. An
    // end pushed off the sheet rejects the whole reference.
    return rewrite_formula_references(formula, [&](FormulaReference &ref) {
        for (ReferenceEnd *e : {&ref.first, &ref.last}) {
            if (e->row > 0 && !e->row_absolute) {
                e->row += rows;
                if (!in_sheet(e->row))
                    return false;
            }
            if (e->column > 0 && !e->column_absolute) {
                e->column += columns;
                if (e->column < 1 || e->column > max_sheet_columns)
                    return false;
            }
        }
        return true;
    });
}

} // namespace report
