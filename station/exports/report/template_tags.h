#pragma once

#include <string>
#include <string_view>
#include <vector>

// The tags of a template cell: "<#ExportValues.Count>" reads a field of the
// current row object of table "ExportValues", "<#SerialNumber>" a named
// value. A cell may mix tags and plain text ("Sensor <#SensorType>").
namespace report {

struct TagPiece {
    bool is_tag = false;
    std::string text;  // plain text, or the tag's inside ("ExportValues.Count")
    std::string table; // for "Table.Field": the part before the first "."
    std::string field; // and the part after it
};

bool has_tags(std::string_view text);
std::vector<TagPiece> split_tags(std::string_view text);

} // namespace report
