#pragma once

#include <optional>
#include <utility>
#include <vector>

// Where the rows of one sheet go when its bands are repeated. A band is a
// run of template rows written once per row object of its table; every row
// below it moves down by what the band grows (or up when the table is empty
// and the band disappears).
namespace report {

struct Band {
    int first_row = 0; // template rows, from 1
    int height = 0;
    int copies = 0;    // rows of the table; 0 removes the band
    int last_row() const { return first_row + height - 1; }
};

class BandLayout {
public:
    BandLayout() = default;
    // Bands in any order; they must not overlap.
    explicit BandLayout(std::vector<Band> bands);

    bool empty() const { return bands_.empty(); }
    const std::vector<Band> &bands() const { return bands_; }

    // Index of the band holding template row `row`, or -1.
    int band_at(int row) const;
    // First output row of band `index`.
    int output_first_row(int index) const { return starts_[size_t(index)]; }

    // A row outside every band: where it goes.
    int moved_row(int row) const;

    // A single cell or the first row of a range: a row inside a band maps to
    // its first copy. Empty when the band is gone.
    std::optional<int> map_first(int row) const;
    // The last row of a range: a row inside a band maps to its last copy, so
    // that a range over the band covers every copy.
    std::optional<int> map_last(int row) const;
    // Both ends of a range [first, last]; empty when every row of it is gone.
    std::optional<std::pair<int, int>> map_range(int first, int last) const;
    // A row of band `index` as seen from copy `copy` of that band.
    int map_in_copy(int row, int index, int copy) const;

    // Last row the sheet uses after filling, for the given last template row.
    int output_row_count(int last_template_row) const;

private:
    std::vector<Band> bands_;       // sorted by first_row
    std::vector<int> starts_;       // output first row of each band
    std::vector<long long> shifts_; // rows added by bands 0..i (cumulative)
};

} // namespace report
