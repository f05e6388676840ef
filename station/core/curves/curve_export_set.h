#pragma once

#include <QString>

// The curve export set: up to 20 graph files "vq_temp_<index>.kqg" (index 0
// to 19) in the private temp folder. They outlive the program; the next
// start counts them again.
namespace curve_export_set {

inline constexpr int capacity = 20;

// Path of the file of one index (empty when there is no private folder).
QString file_path(int index);
// 1 + the highest index whose file exists, 0 when none does (gaps are not
// filled: the next file added gets this index).
int count_at_start_up();
// Deletes the files of every index; missing or undeletable files are skipped.
void delete_all();

} // namespace curve_export_set
