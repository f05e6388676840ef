/*
 * Fills one worksheet of a template and returns it as XML text. The calls go in order: scan parses
 * the sheet and finds the rows each table covers, make_layout turns those rows into bands with a
 * copy count, and write produces the output using the layouts of the workbook. While writing, each
 * template cell is compiled once into a compact form and then written once per row object, so the
 * XML tree is not consulted again for every copy. Whatever surrounds the cell table stays in the
 * tree, has its ranges and formulas moved, and is joined around the new rows at the end. Because
 * write empties the cell table in the tree, it can run only once after a scan.
 */
#include "exports/report/sheet_filler.h"

#include "exports/report/cell_reference.h"
#include "exports/report/template_tags.h"
#include "exports/report/xml_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace report {

namespace {

// The 1904 date system starts 1462 days later: 1904-01-01 is serial 1462 in the 1900 system and 0
// in the 1904 system.
constexpr double days_1900_to_1904 = 1462;
// Holds the place of the rows in the serialized sheet. It has no character that XML would escape,
// so write can find it again byte for byte.
const char sheet_data_marker[] = "@@brisvane-sheet-data@@";

// Compares the name without its namespace prefix, because a sheet may write its elements as "row"
// or as "x:row".
bool is_element(pugi::xml_node n, std::string_view local)
{
    return n.type() == pugi::node_element && local_name(n.name()) == local;
}

// Named values are looked up by this folded form, so the keys of inputs_.values have to be folded
// the same way.
QString fold(const std::string &s) { return QString::fromUtf8(s).toCaseFolded(); }

void append_int(std::string &out, int v)
{
    // The longest 32-bit int takes 11 characters, so to_chars cannot run out of room. It writes no
    // terminating zero, hence the append by pointer range.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Attributes of a node as written in its start tag, minus the ones named.
std::string attributes_except(pugi::xml_node n, std::initializer_list<std::string_view> skip)
{
    std::string out;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        // Only attributes without a prefix are skipped: with "r" in the list, "r" is dropped but
        // "x:r" stays.
        bool skipped = false;
        for (std::string_view s : skip)
            if (local_name(a.name()) == s && std::strchr(a.name(), ':') == nullptr)
                skipped = true;
        if (skipped)
            continue;
        // Each attribute brings its own leading space, so the result can be appended directly
        // after an element name, and an empty result adds nothing.
        out += ' ';
        out += a.name();
        out += "=\"";
        append_attribute_text(out, a.value());
        out += '"';
    }
    return out;
}

} // namespace

// A tag is reported at its first place only; the set of seen tags swallows repeats from other
// cells, headers or footers.
void TagWarnings::unknown(const std::string &tag, const std::string &where)
{
    if (seen_.insert(tag).second)
        list_ << QStringLiteral("The template tag \"<#%1>\" in %2 names no value; it was left empty.")
                     .arg(QString::fromStdString(tag), QString::fromStdString(where));
}

// A piece of a template cell's text, resolved against the report's data.
struct SheetFiller::Piece {
    // A literal or unknown piece uses only text, a field piece uses table and field as indexes
    // into the report's tables, and a named piece carries its value with it.
    enum class Kind { literal, field, named, unknown } kind = Kind::literal;
    std::string text;
    int table = -1;
    int field = -1;
    Value value;
};

// A template cell taken out of the XML tree, ready to be written any number of times. The kind
// decides which members count: body and type for copy, the formula members for formula, pieces for
// fill. Column, style and attrs serve all three.
struct SheetFiller::Cell {
    enum class Kind { copy, formula, fill } kind = Kind::copy;
    int column = 0;
    int style = -1;        // "s", -1 when absent
    std::string attrs;     // other attributes of <c> (not r, s, t)
    std::string type;      // "t" of a copied cell
    std::string body;      // copy: the children as stored
    std::string f_attrs;   // formula: attributes of <f> (not ref)
    std::string formula;   // formula text
    std::string array_ref; // formula: "ref" of an array formula
    std::vector<Piece> pieces;
};

struct SheetFiller::Row {
    // The row number in the template; the output number is worked out per copy while writing.
    int number = 0;
    std::string attrs;
    std::vector<Cell> cells;
};

SheetFiller::SheetFiller(std::string sheet_name, const FillInputs &inputs, TagWarnings &warnings)
    : name_(std::move(sheet_name)), inputs_(inputs), warnings_(warnings)
{
}

// Gives the text of shared and inline strings and an empty string for every other cell type.
// Numbers, Booleans and errors therefore never count as holding tags.
std::string SheetFiller::cell_text(pugi::xml_node c) const
{
    const std::string_view t = c.attribute("t").value();
    if (t == "s") {
        const pugi::xml_node v = child_named(c, "v");
        // strtol gives 0 for a missing value, which would pick the first shared string, so the
        // presence of the node is checked along with the range.
        const long index = std::strtol(v.child_value(), nullptr, 10);
        if (v && index >= 0 && size_t(index) < inputs_.shared_strings.size())
            return inputs_.shared_strings[size_t(index)];
        return {};
    }
    if (t == "inlineStr") {
        std::string text;
        const pugi::xml_node is = child_named(c, "is");
        // Inline text sits either directly in "t" or in formatted runs. Joining the runs lets a
        // tag that is split between two of them be recognized as one tag.
        for (pugi::xml_node n = is.first_child(); n; n = n.next_sibling()) {
            if (is_element(n, "t"))
                text += n.child_value();
            else if (is_element(n, "r"))
                text += child_named(n, "t").child_value();
        }
        return text;
    }
    return {};
}

bool SheetFiller::scan(const std::string &part, QString &error)
{
    if (!parse_part(doc_, part)) {
        error = QStringLiteral("The sheet \"%1\" is damaged.").arg(QString::fromStdString(name_));
        return false;
    }
    const pugi::xml_node sheet_data = child_named(doc_.document_element(), "sheetData");
    if (!sheet_data) {
        error = QStringLiteral("The sheet \"%1\" has no cell table.").arg(QString::fromStdString(name_));
        return false;
    }
    // This has to come before cells are compiled: compile_cell treats a formula still marked as
    // shared as one that cannot be rebuilt.
    expand_shared_formulas();
    int row_number = 0;
    for (pugi::xml_node row = sheet_data.first_child(); row; row = row.next_sibling()) {
        if (!is_element(row, "row"))
            continue;
        // A row without a number follows the one before it: after row 5 it is row 6. The same rule
        // is used in expand_shared_formulas and write, and the three must agree or bands would
        // cover the wrong rows.
        row_number = row.attribute("r").as_int(row_number + 1);
        last_row_ = std::max(last_row_, row_number);
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            // Formula cells are never filled, so they must not create a band either.
            if (!is_element(c, "c") || child_named(c, "f"))
                continue;
            const std::string text = cell_text(c);
            if (!has_tags(text))
                continue;
            for (const TagPiece &p : split_tags(text)) {
                if (!p.is_tag || p.table.empty())
                    continue;
                // The table name alone makes the row part of a band. A tag with a known table but
                // an unknown field still counts, and is reported later by compile_cell.
                for (size_t t = 0; t < inputs_.tables.size(); ++t)
                    if (inputs_.tables[t].name.compare(QString::fromStdString(p.table), Qt::CaseInsensitive) == 0)
                        add_band_rows(int(t), row_number, row_number);
            }
        }
    }
    return true;
}

// A table has one band per sheet, reaching from its first to its last row. Tags in rows 5 and 8
// give the band 5 to 8, so rows 6 and 7 are repeated as well even if they hold no tags.
void SheetFiller::add_band_rows(int table, int first_row, int last_row)
{
    const auto it = band_rows_.find(table);
    if (it == band_rows_.end())
        band_rows_[table] = {first_row, last_row};
    else
        it->second = {std::min(it->second.first, first_row), std::max(it->second.second, last_row)};
}

bool SheetFiller::make_layout(QString &error)
{
    std::vector<std::pair<Band, int>> bands;
    for (const auto &[table, rows] : band_rows_) {
        Band b;
        b.first_row = rows.first;
        b.height = rows.second - rows.first + 1;
        // A table without rows gives 0 copies, and the band then disappears from the output.
        b.copies = inputs_.tables[size_t(table)].table->row_count();
        bands.push_back({b, table});
    }
    // The map is ordered by table index, not by position. Once sorted by first row, comparing each
    // band with the one before it is enough to find any overlap.
    std::sort(bands.begin(), bands.end(), [](const auto &a, const auto &b) { return a.first.first_row < b.first.first_row; });
    for (size_t i = 1; i < bands.size(); ++i) {
        // Sharing a single row is already an overlap: bands 5 to 7 and 7 to 9 are refused. This
        // also means that the rows of a band hold field tags of one table only, which write relies
        // on.
        if (bands[i].first.first_row <= bands[i - 1].first.last_row()) {
            error = QStringLiteral("On sheet \"%1\" the rows of tables \"%2\" and \"%3\" overlap.")
                        .arg(QString::fromStdString(name_), inputs_.tables[size_t(bands[i - 1].second)].name,
                             inputs_.tables[size_t(bands[i].second)].name);
            return false;
        }
    }
    std::vector<Band> plain;
    // Kept in the same order as the bands given to the layout, so that an index into one fits the
    // other.
    band_tables_.clear();
    long long rows = last_row_;
    for (const auto &[b, table] : bands) {
        plain.push_back(b);
        band_tables_.push_back(table);
        // The template rows are counted in last_row_ already and are taken off again: with 10 rows
        // and a band of 2 rows copied 3 times, the result is 10 + 6 - 2 = 14. The sum uses long
        // long because height times copies may exceed an int.
        rows += (long long)b.height * b.copies - b.height;
    }
    if (rows > max_sheet_rows) {
        error = QStringLiteral("The report needs %1 rows on sheet \"%2\"; a sheet holds at most %3.")
                    .arg(rows)
                    .arg(QString::fromStdString(name_))
                    .arg(max_sheet_rows);
        return false;
    }
    layout_ = BandLayout(std::move(plain));
    return true;
}

// Works in two passes: the first collects the groups and all their cells, the second rewrites the
// cells. A cell can thus be resolved wherever its group's first cell stands in the sheet.
void SheetFiller::expand_shared_formulas()
{
    // Cells of a shared-formula group store only a pointer to the group's
    // first cell. Each cell gets its own formula, so that rows can be copied
    // and moved one by one.
    struct Master {
        int row, column;
        std::string formula;
    };
    std::map<std::string, Master> masters;
    std::vector<std::pair<pugi::xml_node, CellAddress>> members;
    const pugi::xml_node sheet_data = child_named(doc_.document_element(), "sheetData");
    int row_number = 0;
    for (pugi::xml_node row = sheet_data.first_child(); row; row = row.next_sibling()) {
        if (!is_element(row, "row"))
            continue;
        row_number = row.attribute("r").as_int(row_number + 1);
        int column = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!is_element(c, "c"))
                continue;
            CellAddress a;
            // A cell without a readable address stands to the right of the one before it: after
            // column 3 comes column 4.
            if (!parse_cell_address(c.attribute("r").value(), a))
                a = {row_number, column + 1};
            column = a.column;
            pugi::xml_node f = child_named(c, "f");
            if (!f || std::string_view(f.attribute("t").value()) != "shared")
                continue;
            const std::string si = f.attribute("si").value();
            // The first cell of a group is the one with both a range and formula text. It joins
            // the members too, with an offset of 0, so that it also becomes an ordinary formula.
            if (f.attribute("ref") && f.child_value()[0] != '\0')
                masters[si] = {a.row, a.column, f.child_value()};
            members.push_back({f, a});
        }
    }
    for (auto &[f, a] : members) {
        const auto it = masters.find(f.attribute("si").value());
        // Without a first cell the formula text is unknown. The cell stays marked as shared, and
        // compile_cell then keeps its stored value.
        if (it == masters.end())
            continue;
        // A member in C5 of a group starting in C2 is offset by 3 rows and 0 columns.
        const std::string formula = offset_formula(it->second.formula, a.row - it->second.row, a.column - it->second.column);
        // All three attributes have to go: a remaining "t" would mark the cell as unresolved, and
        // a remaining "ref" would make compile_cell take it for an array formula.
        f.remove_attribute("t");
        f.remove_attribute("si");
        f.remove_attribute("ref");
        f.text().set(formula.c_str());
    }
}

// Reads everything that writing needs out of the XML node, and looks up tags here so that the cost
// does not grow with the number of copies. The column is passed in because the cell may carry no
// address of its own.
SheetFiller::Cell SheetFiller::compile_cell(pugi::xml_node c, int column)
{
    Cell cell;
    cell.column = column;
    cell.attrs = attributes_except(c, {"r", "s", "t"});
    if (pugi::xml_attribute s = c.attribute("s"))
        cell.style = s.as_int(-1);
    if (const pugi::xml_node f = child_named(c, "f")) {
        // The cached result is dropped: the workbook recalculates on open,
        // and a stale value would show until it does.
        cell.kind = Cell::Kind::formula;
        // The range is left out of the copied attributes because it has to move with the cell;
        // write_row adds it again from array_ref.
        cell.f_attrs = attributes_except(f, {"ref"});
        cell.formula = f.child_value();
        if (std::string_view(f.attribute("t").value()) == "array" || f.attribute("ref"))
            cell.array_ref = f.attribute("ref").value();
        const std::string_view f_type = f.attribute("t").value();
        if (f_type == "dataTable" || f_type == "shared") {
            // A what-if table keeps its stored results; a shared formula whose
            // group has no first cell cannot be rebuilt and keeps its value.
            cell.kind = Cell::Kind::copy;
            cell.type = c.attribute("t").value();
            // The formula element is kept for a what-if table and left out for an unresolved
            // shared formula, whose other children still hold the value.
            for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling())
                if (f_type == "dataTable" || n != f)
                    cell.body += serialize(n);
        }
        return cell;
    }
    const std::string text = cell_text(c);
    if (has_tags(text)) {
        cell.kind = Cell::Kind::fill;
        for (TagPiece &p : split_tags(text)) {
            Piece piece;
            if (!p.is_tag) {
                piece.kind = Piece::Kind::literal;
                piece.text = std::move(p.text);
                cell.pieces.push_back(std::move(piece));
                continue;
            }
            // A tag counts as unknown until a field or a named value is found for it.
            piece.kind = Piece::Kind::unknown;
            piece.text = p.text;
            // Tells that the table was found, not the field. A known table with an unknown field
            // is therefore not tried as a named value, while a dotted tag whose table is unknown
            // still is, by its whole text.
            bool found = false;
            if (!p.table.empty()) {
                for (size_t t = 0; t < inputs_.tables.size() && !found; ++t) {
                    if (inputs_.tables[t].name.compare(QString::fromStdString(p.table), Qt::CaseInsensitive) != 0)
                        continue;
                    found = true;
                    const int field = inputs_.tables[t].table->field_index(QString::fromStdString(p.field));
                    if (field >= 0) {
                        piece.kind = Piece::Kind::field;
                        piece.table = int(t);
                        piece.field = field;
                    }
                }
            }
            if (!found) {
                const auto it = inputs_.values.find(fold(p.text));
                if (it != inputs_.values.end()) {
                    piece.kind = Piece::Kind::named;
                    piece.value = it->second;
                }
            }
            if (piece.kind == Piece::Kind::unknown)
                warnings_.unknown(p.text, name_ + "!" + c.attribute("r").value());
            cell.pieces.push_back(std::move(piece));
        }
        return cell;
    }
    // A cell without tags keeps its type and children as they are, so a shared string still refers
    // to the workbook's string table by index.
    cell.type = c.attribute("t").value();
    for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling())
        cell.body += serialize(n);
    return cell;
}

// Gives the value of one piece for the current row object. Unknown tags and field tags without a
// row object give empty text, not null, so a cell holding just such a tag is written as an empty
// text cell.
Value SheetFiller::resolve(const Piece &piece, int table_row) const
{
    switch (piece.kind) {
    case Piece::Kind::literal: return Value::text(QString::fromStdString(piece.text));
    case Piece::Kind::named: return piece.value;
    case Piece::Kind::unknown: return Value::text(QString());
    case Piece::Kind::field:
        // A field tag outside a filled band (no current row object) reads nothing.
        if (table_row < 0)
            return Value::text(QString());
        return inputs_.tables[size_t(piece.table)].table->value(table_row, piece.field);
    }
    return {};
}

// Appends one output row made from a template row. The place tells the formulas which band copy
// they are in, and table_row picks the row object, or is -1 outside a band.
void SheetFiller::write_row(std::string &out, const Row &row, int out_row, const FormulaPlace &place, int table_row,
                            const WorkbookLayouts &layouts, DateStyles &styles) const
{
    const std::string &p = prefix_; // element prefix of the sheet
    out += '<';
    out += p;
    out += "row r=\"";
    append_int(out, out_row);
    out += '"';
    out += row.attrs;
    // A row without cells is still written, because its attributes may carry settings such as the
    // row height.
    if (row.cells.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    std::string text;
    for (const Cell &cell : row.cells) {
        Value v;
        if (cell.kind == Cell::Kind::fill) {
            // A cell holding a single tag and nothing else keeps the kind of its value; any other
            // mix becomes text. With a count of 5, "<#Count>" gives the number 5 and "No.
            // <#Count>" gives the text "No. 5".
            if (cell.pieces.size() == 1 && cell.pieces[0].kind != Piece::Kind::literal) {
                v = resolve(cell.pieces[0], table_row);
            } else {
                QString joined;
                for (const Piece &piece : cell.pieces)
                    joined += resolve(piece, table_row).display_text();
                v = Value::text(joined);
            }
            // An empty cell with nothing of its own reads the same as no
            // cell: leaving it out keeps sparse exports (curves of unequal
            // length) small.
            if (v.kind() == Value::Kind::null && cell.style < 0 && cell.attrs.empty())
                continue;
        }
        out += '<';
        out += p;
        out += "c r=\"";
        append_column_letters(out, cell.column);
        append_int(out, out_row);
        out += '"';
        out += cell.attrs;
        auto put_style = [&out](int style) {
            // A negative style means that the template had none, so no attribute is written.
            if (style >= 0) {
                out += " s=\"";
                append_int(out, style);
                out += '"';
            }
        };
        switch (cell.kind) {
        case Cell::Kind::copy:
            put_style(cell.style);
            if (!cell.type.empty()) {
                out += " t=\"";
                out += cell.type;
                out += '"';
            }
            if (cell.body.empty()) {
                out += "/>";
            } else {
                out += '>';
                out += cell.body;
                out += "</";
                out += p;
                out += "c>";
            }
            break;
        case Cell::Kind::formula: {
            put_style(cell.style);
            out += "><";
            out += p;
            out += 'f';
            out += cell.f_attrs;
            // The range of an array formula goes through the same move as its text, so each copy
            // gets a range at its own place.
            if (!cell.array_ref.empty()) {
                out += " ref=\"";
                append_attribute_text(out, move_formula(cell.array_ref, layouts, place));
                out += '"';
            }
            out += '>';
            append_attribute_text(out, move_formula(cell.formula, layouts, place));
            out += "</";
            out += p;
            out += "f></";
            out += p;
            out += "c>";
            break;
        }
        case Cell::Kind::fill: {
            // Null, text and Boolean values finish their cell here and continue with the next one
            // in the row. Numbers, dates and times leave this switch and share the numeric output
            // below it.
            switch (v.kind()) {
            case Value::Kind::null:
                put_style(cell.style);
                out += "/>";
                continue;
            case Value::Kind::text: {
                put_style(cell.style);
                const QByteArray utf8 = v.text_value().toUtf8();
                const std::string_view sv(utf8.constData(), size_t(utf8.size()));
                // Filled text is stored in the cell itself, which leaves the shared string table
                // and the indexes of copied cells unchanged.
                out += " t=\"inlineStr\"><";
                out += p;
                out += "is><";
                out += p;
                // Without this attribute a reader may drop spaces at the start or end of the text.
                out += needs_space_preserve(sv) ? "t xml:space=\"preserve\">" : "t>";
                append_cell_text(out, sv);
                out += "</";
                out += p;
                out += "t></";
                out += p;
                out += "is></";
                out += p;
                out += "c>";
                continue;
            }
            case Value::Kind::boolean:
                put_style(cell.style);
                out += v.number_value() != 0 ? " t=\"b\"><" : " t=\"b\"><";
                out += p;
                out += v.number_value() != 0 ? "v>1</" : "v>0</";
                out += p;
                out += "v></";
                out += p;
                out += "c>";
                continue;
            default: break;
            }
            double number = v.number_value();
            int style = cell.style;
            if (v.is_date_kind()) {
                // A date needs a date format to be read as one, so the style is derived from the
                // cell's own for this kind of value. A cell without a style starts from style 0,
                // the default.
                style = styles.style_for(std::max(cell.style, 0), v.kind());
                // In a 1904 workbook 2024-01-01 changes from 45292 to 43830. A time of day has no
                // day part, so shifting it would make it negative.
                if (inputs_.date1904 && v.kind() != Value::Kind::time)
                    number -= days_1900_to_1904;
            }
            put_style(style);
            if (!std::isfinite(number)) {
                // The format has no infinity or NaN.
                out += " t=\"e\"><";
                out += p;
                out += "v>#NUM!</";
            } else {
                out += "><";
                out += p;
                out += "v>";
                append_number(out, number);
                out += "</";
            }
            out += p;
            out += "v></";
            out += p;
            out += "c>";
            break;
        }
        }
    }
    out += "</";
    out += p;
    out += "row>";
}

// Adjusts everything in the sheet outside the cell table: ranges, formulas, page breaks, headers
// and merged cells. It uses the tree in place, so the cell table must have been emptied first; the
// walk would otherwise also step through every cell.
void SheetFiller::move_sheet_elements(const WorkbookLayouts &layouts)
{
    // These elements belong to no band copy, hence band -1.
    const FormulaPlace place{&layout_, -1, 0};
    // Nodes are only noted during the walk and removed at the end, because deleting a node under
    // the walker would pull the tree from under it.
    std::vector<pugi::xml_node> removed;
    pugi::xml_node merge_cells;

    struct Walker : pugi::xml_tree_walker {
        std::function<void(pugi::xml_node)> visit;
        bool for_each(pugi::xml_node &node) override
        {
            if (node.type() == pugi::node_element)
                visit(node);
            return true;
        }
    } walker;
    walker.visit = [&](pugi::xml_node n) {
        const std::string_view name = local_name(n.name());
        if (name == "sheetData")
            return; // emptied before; its rows are written separately
        if (pugi::xml_attribute sqref = n.attribute("sqref")) {
            const std::string moved = move_range_list(sqref.value(), layout_);
            // An empty result means that all the rows of the range are gone, and its element goes
            // with them. A selection stays as it was instead.
            if (moved.empty() && name != "selection")
                removed.push_back(name == "sqref" ? n.parent() : n);
            else if (!moved.empty())
                sqref.set_value(moved.c_str());
        }
        if (name == "sqref" && n.parent()) {
            // x14 extensions keep the range list as element text.
            const std::string moved = move_range_list(n.child_value(), layout_);
            if (moved.empty())
                removed.push_back(n.parent());
            else
                n.text().set(moved.c_str());
        } else if (name == "mergeCells") {
            // Merged cells are only remembered here, since their list is rebuilt after the walk.
            merge_cells = n;
        } else if (name == "dimension" || name == "hyperlink" || name == "autoFilter" || name == "sortState"
                   || name == "sortCondition") {
            if (pugi::xml_attribute ref = n.attribute("ref")) {
                const std::string moved = move_range_list(ref.value(), layout_);
                if (moved.empty())
                    removed.push_back(n);
                else
                    ref.set_value(moved.c_str());
            }
        } else if (name == "selection" || name == "pane") {
            for (const char *attr : {"activeCell", "topLeftCell"})
                if (pugi::xml_attribute a = n.attribute(attr)) {
                    // An address is a formula of a single reference, so the formula mover serves
                    // here too. If its row no longer exists, the old address is kept.
                    const std::string moved = move_formula(a.value(), layouts, place);
                    if (moved.find("#REF!") == std::string::npos)
                        a.set_value(moved.c_str());
                }
        } else if (name == "formula" || name == "formula1" || name == "formula2" || name == "f") {
            n.text().set(move_formula(n.child_value(), layouts, place).c_str());
        } else if (name == "brk" && n.parent() && local_name(n.parent().name()) == "rowBreaks") {
            // A page break after a band row breaks after its last copy.
            const int row = n.attribute("id").as_int();
            // A single-row band at row 5 with 3 copies fills rows 5 to 7, so a break at 5 moves to
            // 7. If no row is left to break after, the break is removed.
            if (const auto moved = layout_.map_last(row))
                n.attribute("id").set_value(*moved);
            else
                removed.push_back(n);
        } else if (name == "oddHeader" || name == "oddFooter" || name == "evenHeader" || name == "evenFooter"
                   || name == "firstHeader" || name == "firstFooter") {
            const std::string text = n.child_value();
            if (has_tags(text)) {
                std::string filled;
                for (const TagPiece &p : split_tags(text)) {
                    if (!p.is_tag) {
                        filled += p.text;
                        continue;
                    }
                    // Headers and footers belong to no row object, so a tag here can only be a
                    // named value. An ampersand starts a formatting code in this text and is
                    // doubled in filled values: "A&B" is written as "A&&B".
                    const auto it = inputs_.values.find(fold(p.text));
                    if (it == inputs_.values.end())
                        warnings_.unknown(p.text, name_ + " (" + std::string(name) + ")");
                    else
                        filled += it->second.display_text().replace(QLatin1Char('&'), QLatin1String("&&")).toStdString();
                }
                n.text().set(filled.c_str());
            }
        }
    };
    doc_.document_element().traverse(walker);

    if (merge_cells) {
        std::vector<std::string> refs;
        for (pugi::xml_node m = merge_cells.first_child(); m; m = m.next_sibling()) {
            if (!is_element(m, "mergeCell"))
                continue;
            const std::string ref = m.attribute("ref").value();
            const size_t colon = ref.find(':');
            CellAddress a, b;
            // A reference without a colon or with an unreadable corner counts as not parsed and is
            // moved as a plain range below.
            const bool parsed = colon != std::string::npos && parse_cell_address(std::string_view(ref).substr(0, colon), a)
                && parse_cell_address(std::string_view(ref).substr(colon + 1), b);
            const int band = parsed ? layout_.band_at(a.row) : -1;
            // Both corners have to lie in the same band. With a band at rows 5 and 6 copied 3
            // times, A5:B6 becomes A5:B6, A7:B8 and A9:B10; with 0 copies it adds nothing.
            if (band >= 0 && layout_.band_at(b.row) == band) {
                // A merge inside a band is repeated in every copy.
                for (int copy = 0; copy < layout_.bands()[size_t(band)].copies; ++copy)
                    refs.push_back(format_cell_address(layout_.map_in_copy(a.row, band, copy), a.column) + ':'
                                   + format_cell_address(layout_.map_in_copy(b.row, band, copy), b.column));
            } else {
                // Merges outside the bands, or reaching across a band's edge, are moved as one
                // range and not repeated.
                const std::string moved = move_range_list(ref, layout_);
                if (!moved.empty())
                    refs.push_back(moved);
            }
        }
        const std::string p = prefix_of(merge_cells);
        while (merge_cells.first_child())
            merge_cells.remove_child(merge_cells.first_child());
        // The format does not allow a merge list without entries, so an empty one is removed
        // altogether.
        if (refs.empty()) {
            removed.push_back(merge_cells);
        } else {
            for (const std::string &r : refs)
                merge_cells.append_child((p + "mergeCell").c_str()).append_attribute("ref").set_value(r.c_str());
            // The count is optional in the format, so it is updated where the template has it and
            // not added.
            if (pugi::xml_attribute count = merge_cells.attribute("count"))
                count.set_value(refs.size());
        }
    }
    for (pugi::xml_node n : removed)
        if (n.parent())
            n.parent().remove_child(n);
}

// Builds the sheet as text: the part before the rows, the rows themselves, then the part after
// them. The rows are never put back into the tree, which would have to hold every cell of a large
// export.
std::string SheetFiller::write(const WorkbookLayouts &layouts, DateStyles &styles)
{
    pugi::xml_node sheet_data = child_named(doc_.document_element(), "sheetData");
    // write_row uses this prefix for its own tags, so new cells belong to the same namespace as
    // the template's.
    prefix_ = prefix_of(sheet_data);

    std::vector<Row> rows;
    int row_number = 0;
    for (pugi::xml_node r = sheet_data.first_child(); r; r = r.next_sibling()) {
        if (!is_element(r, "row"))
            continue;
        Row row;
        row_number = r.attribute("r").as_int(row_number + 1);
        row.number = row_number;
        // The "spans" attribute is an optional hint about the columns in use. It is dropped
        // because the written cells may differ from the template's.
        row.attrs = attributes_except(r, {"r", "spans"});
        int column = 0;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (!is_element(c, "c"))
                continue;
            CellAddress a;
            column = parse_cell_address(c.attribute("r").value(), a) ? a.column : column + 1;
            row.cells.push_back(compile_cell(c, column));
        }
        rows.push_back(std::move(row));
    }

    // The compiled rows hold all that is needed from here on. Emptying the table also keeps cell
    // formulas out of the walk in move_sheet_elements and out of the serialized text.
    while (sheet_data.first_child())
        sheet_data.remove_child(sheet_data.first_child());
    move_sheet_elements(layouts);
    sheet_data.append_child(pugi::node_pcdata).set_value(sheet_data_marker);
    // Serialized only after the elements have moved, so both halves around the marker already
    // carry their final ranges.
    const std::string skeleton = serialize_document(doc_);
    size_t at = skeleton.find(sheet_data_marker);
    if (at == std::string::npos)
        at = skeleton.size(); // cannot happen: the marker was just written

    std::string out;
    out.reserve(skeleton.size() + rows.size() * 256);
    out.append(skeleton, 0, at);

    for (size_t i = 0; i < rows.size();) {
        const Row &row = rows[i];
        const int band = layout_.band_at(row.number);
        if (band < 0) {
            // Rows outside a band are written once, at the place where the bands above have pushed
            // them.
            write_row(out, row, layout_.moved_row(row.number), FormulaPlace{&layout_, -1, 0}, -1, layouts, styles);
            ++i;
            continue;
        }
        // All template rows of this band, written once per row object.
        size_t end = i;
        // The rows are in sheet order and bands do not overlap, so those of one band stand next to
        // each other. Rows missing from the template are simply not there to copy.
        while (end < rows.size() && layout_.band_at(rows[end].number) == band)
            ++end;
        const int copies = layout_.bands()[size_t(band)].copies;
        for (int copy = 0; copy < copies; ++copy) {
            const size_t copy_start = out.size();
            // The copy number serves both as the place for formulas and as the index of the row
            // object. For a band at rows 5 and 6 with no band above it, copy 2 goes to rows 9 and
            // 10.
            for (size_t k = i; k < end; ++k)
                write_row(out, rows[k], layout_.map_in_copy(rows[k].number, band, copy), FormulaPlace{&layout_, band, copy},
                          copy, layouts, styles);
            if (copy == 0 && copies > 1) {
                // The first copy tells the size of the others: room for all
                // of them at once (with some to spare for longer values)
                // spares rebuilding a sheet of many megabytes by doubling.
                const size_t per_copy = out.size() - copy_start;
                // Adds an eighth to the estimate: 800 bytes per copy and 1000 further copies
                // reserve 900000 bytes, plus the rest of the sheet.
                out.reserve(out.size() + per_copy * size_t(copies - 1) / 8 * 9 + (skeleton.size() - at));
            }
        }
        i = end;
    }
    // Continues behind the marker, so the marker itself never reaches the output.
    out.append(skeleton, at + std::strlen(sheet_data_marker), std::string::npos);
    return out;
}

} // namespace report
