#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// Text and XML helpers for the parts of a workbook, all on UTF-8.
namespace report {

// Appends `text` as XML character data. Characters that XML 1.0 cannot hold
// (control characters, U+FFFE, U+FFFF) and carriage returns are written in
// the workbook format's own escape "_xHHHH_", which spreadsheet programs turn
// back into the character; a literal "_xHHHH_" in the text is protected as
// "_x005F_xHHHH_" so that it reads back unchanged.
void append_cell_text(std::string &out, std::string_view text);
// True when the text needs xml:space="preserve" (leading or trailing blanks).
bool needs_space_preserve(std::string_view text);

// Appends plain XML escaping for an attribute value (quotes as well).
void append_attribute_text(std::string &out, std::string_view text);

// Shortest text that reads back as the same double ("0.1", "1E+300").
void append_number(std::string &out, double value);

// Element and attribute names without their namespace prefix.
std::string_view local_name(const char *name);
pugi::xml_node child_named(pugi::xml_node parent, std::string_view local);
std::string prefix_of(pugi::xml_node node); // "x:" or ""

// Serialises a node or a document compactly (no added white space).
std::string serialize(const pugi::xml_node &node);
std::string serialize_document(const pugi::xml_document &doc);

// Parses a part; white space inside text is kept as the file has it.
bool parse_part(pugi::xml_document &doc, const std::string &data);

} // namespace report
