#pragma once

#include "exports/report/report_value.h"

#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>

// A date written into a cell whose style shows numbers in the general format
// would read as a bare serial number (46000.5). Such cells get a copy of
// their style with a built-in date, time or date-and-time format; a cell the
// template author formatted keeps its style.
namespace report {

class DateStyles {
public:
    // Reads the cell formats of the styles part (empty when there is none).
    void load(const std::string *styles_part);
    // The style index to write for a value of `kind` in a cell of style `style`.
    int style_for(int style, Value::Kind kind);
    bool changed() const { return changed_; }
    std::string saved() const;

private:
    pugi::xml_document doc_;
    pugi::xml_node cell_xfs_;
    std::vector<int> number_formats_; // per cellXfs index
    std::map<std::pair<int, int>, int> derived_;
    bool loaded_ = false;
    bool changed_ = false;
};

} // namespace report
