#pragma once

#include "exports/report/xlsx_package.h"

#include <QString>
#include <pugixml.hpp>
#include <string>
#include <vector>

// The workbook part of a package and the sheets it lists, as both the report
// and the workbook object for the PDF need them.
namespace report {

struct SheetEntry {
    std::string name;
    std::string part;      // resolved part name
    std::string type;      // relationship type ("…/worksheet", "…/chartsheet")
    pugi::xml_node node;   // the <sheet> element in the workbook part
    bool is_worksheet() const;
};

class WorkbookStructure {
public:
    // False with a message naming `path` when the package has no workbook,
    // no sheet, or lacks a sheet part it lists.
    bool load(const XlsxPackage &package, const QString &path, QString &error);

    const std::string &part() const { return part_; }
    pugi::xml_document &doc() { return doc_; }
    const std::vector<SheetEntry> &sheets() const { return sheets_; }
    const std::vector<Relationship> &relationships() const { return rels_; }
    // Target of the first relationship whose type ends in `type_suffix` ("/styles").
    std::string related_part(std::string_view type_suffix) const;
    std::string content() const;

private:
    std::string part_;
    pugi::xml_document doc_;
    std::vector<SheetEntry> sheets_;
    std::vector<Relationship> rels_;
};

bool ends_with(std::string_view s, std::string_view suffix);

// [Content_Types].xml edits.
void set_override_content_type(XlsxPackage &package, const std::string &part, const std::string &type);
void remove_content_type_override(XlsxPackage &package, const std::string &part);
std::string override_content_type(const XlsxPackage &package, const std::string &part);
// Drops the relationship with `id` from the relationships of `part`.
void remove_relationship(XlsxPackage &package, const std::string &part, const std::string &id);

} // namespace report
