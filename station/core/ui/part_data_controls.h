#pragma once

#include <array>

// The four part-data edits of the Results page, in the order of the part's
// fields (number, name, batch, comment), with their captions: number and
// name in the left half, batch and comment in the right half.
struct PartDataControl {
    const char *label_name;
    const char *caption;
    const char *edit_name;
    int column; // 0 left half, 1 right half of the Results page
    int line;
};

inline constexpr std::array<PartDataControl, 4> part_data_controls{{
    {"lb_result_partno", "Part- / Tool-No.: ", "ed_result_partno", 0, 0},
    {"lb_result_Partname", "Part-/Tool name: ", "ed_result_partname", 0, 1},
    {"lb_result_batch", "Batch:", "ed_result_batch", 1, 0},
    {"lb_result_comment", "Comment:", "ed_result_comment", 1, 1},
}};
