/*
 * Computes where template rows land once each band has been written its number of times. The
 * constructor sorts the bands and stores for each its output start and the running shift; the
 * mapping methods only read these arrays, which share one index with bands_.
 */
#include "exports/report/band_layout.h"

#include <algorithm>

namespace report {

BandLayout::BandLayout(std::vector<Band> bands) : bands_(std::move(bands))
{
    std::sort(bands_.begin(), bands_.end(), [](const Band &a, const Band &b) { return a.first_row < b.first_row; });
    // Example: band 5-6 with 3 copies starts at 5 and shifts by 2 * 3 - 2 = 4; band 10 with 0
    // copies then starts at 14 and lowers the shift to 3, so row 11 also lands on 14.
    long long shift = 0;
    for (const Band &b : bands_) {
        starts_.push_back(int(b.first_row + shift));
        shift += (long long)b.height * b.copies - b.height;
        shifts_.push_back(shift);
    }
}

int BandLayout::band_at(int row) const
{
    // Few bands per sheet: a linear scan is fastest.
    for (size_t i = 0; i < bands_.size(); ++i) {
        if (row < bands_[i].first_row)
            return -1;
        if (row <= bands_[i].last_row())
            return int(i);
    }
    return -1;
}

int BandLayout::moved_row(int row) const
{
    // Ends up with the shift of the last band that lies wholly above the row.
    long long shift = 0;
    for (size_t i = 0; i < bands_.size(); ++i) {
        if (row <= bands_[i].last_row())
            break;
        shift = shifts_[i];
    }
    return int(row + shift);
}

std::optional<int> BandLayout::map_first(int row) const
{
    const int b = band_at(row);
    if (b < 0)
        return moved_row(row);
    const Band &band = bands_[size_t(b)];
    if (band.copies == 0)
        return std::nullopt;
    return starts_[size_t(b)] + (row - band.first_row);
}

std::optional<int> BandLayout::map_last(int row) const
{
    const int b = band_at(row);
    if (b < 0)
        return moved_row(row);
    const Band &band = bands_[size_t(b)];
    if (band.copies == 0)
        return std::nullopt;
    return starts_[size_t(b)] + (band.copies - 1) * band.height + (row - band.first_row);
}

std::optional<std::pair<int, int>> BandLayout::map_range(int first, int last) const
{
    // An end inside a removed band moves to the rows that follow it (first)
    // or precede it (last), as when rows are deleted.
    const int fb = band_at(first);
    const int lb = band_at(last);
    // map_first and map_last are empty only for a removed band, which the copies test catches
    // before the dereference.
    const int f = (fb >= 0 && bands_[size_t(fb)].copies == 0) ? starts_[size_t(fb)] : *map_first(first);
    const int l = (lb >= 0 && bands_[size_t(lb)].copies == 0) ? starts_[size_t(lb)] - 1 : *map_last(last);
    // A range inside one removed band that starts at 14 gives 14 to 13, so nothing of it is left.
    if (f > l)
        return std::nullopt;
    return std::make_pair(f, l);
}

int BandLayout::map_in_copy(int row, int index, int copy) const
{
    const Band &band = bands_[size_t(index)];
    // Copies count from 0; neither index nor copy is checked.
    return starts_[size_t(index)] + copy * band.height + (row - band.first_row);
}

int BandLayout::output_row_count(int last_template_row) const
{
    return moved_row(last_template_row);
}

} // namespace report
