#pragma once

#include "exports/report/band_layout.h"
#include "exports/report/date_styles.h"
#include "exports/report/moved_references.h"
#include "exports/report/report_table.h"

#include <QStringList>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

// Fills one worksheet of a template: finds its bands, writes each band once
// per row object, puts the named values in, and moves everything below the
// bands along with them.
namespace report {

struct TableBinding {
    QString name;
    const Table *table = nullptr;
};

// What the report hands every sheet.
struct FillInputs {
    std::vector<TableBinding> tables;
    std::map<QString, Value> values;               // key: case-folded name
    std::vector<std::string> shared_strings;      // plain text of each shared string
    bool date1904 = false;
};

// Tags that name nothing; each is reported once per report.
class TagWarnings {
public:
    // `where` names the place the tag stands, e.g. "Sheet1!B3"; a tag is
    // reported once, at the first place it stands.
    void unknown(const std::string &tag, const std::string &where);
    const QStringList &list() const { return list_; }

private:
    std::set<std::string> seen_;
    QStringList list_;
};

class SheetFiller {
public:
    SheetFiller(std::string sheet_name, const FillInputs &inputs, TagWarnings &warnings);

    // Phase 1: parse the sheet and find the rows of each table's band.
    bool scan(const std::string &part, QString &error);
    // Rows a defined name "__Table__" marks as the band of table `table`.
    void add_band_rows(int table, int first_row, int last_row);
    // Orders the bands; fails when two overlap or the sheet would overflow.
    bool make_layout(QString &error);
    const BandLayout &layout() const { return layout_; }
    const std::string &name() const { return name_; }

    // Phase 2: the filled sheet part.
    std::string write(const WorkbookLayouts &layouts, DateStyles &styles);

private:
    struct Piece;
    struct Cell;
    struct Row;

    void expand_shared_formulas();
    std::string cell_text(pugi::xml_node cell) const;
    Cell compile_cell(pugi::xml_node c, int column);
    void write_row(std::string &out, const Row &row, int out_row, const FormulaPlace &place, int table_row,
                   const WorkbookLayouts &layouts, DateStyles &styles) const;
    void move_sheet_elements(const WorkbookLayouts &layouts);
    Value resolve(const Piece &piece, int table_row) const;

    std::string name_;
    const FillInputs &inputs_;
    TagWarnings &warnings_;
    pugi::xml_document doc_;
    std::map<int, std::pair<int, int>> band_rows_; // table -> first, last row
    std::vector<int> band_tables_;                 // table of each band, in layout order
    BandLayout layout_;
    int last_row_ = 0;
    std::string prefix_; // namespace prefix of the sheet's elements ("x:" or "")
};

} // namespace report
