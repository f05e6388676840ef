/*
 * Moves the row numbers held in drawings, tables, notes and charts to where the filled bands put
 * them. Each move function takes the text of a part and returns the new text; the part comes back
 * as it was when there is no band or, for those read as XML, when it does not parse. Drawing
 * anchors and note shapes count rows from 0 and go through moved_anchor_row, while tables,
 * comments and charts hold cell addresses or formulas.
 */
#include "exports/report/moved_parts.h"

#include "exports/report/cell_reference.h"
#include "exports/report/xml_text.h"

#include <QRegularExpression>
#include <QString>

namespace report {

namespace {

bool is_element(pugi::xml_node n, std::string_view local)
{
    return n.type() == pugi::node_element && local_name(n.name()) == local;
}

} // namespace

int moved_anchor_row(int row0, const BandLayout &layout)
{
    // BandLayout counts from 1 and anchors from 0, hence + 1 here and - 1 on each result. With
    // band row 5 written 3 times, anchor row 5 is sheet row 6, which moves to 8 and returns 7.
    const int row = row0 + 1;
    const int band = layout.band_at(row);
    if (band < 0)
        return layout.moved_row(row) - 1;
    // An anchor on a removed band goes to the row that takes the band's place, since map_first has
    // no answer there.
    if (layout.bands()[size_t(band)].copies == 0)
        return layout.output_first_row(band) - 1;
    return *layout.map_first(row) - 1;
}

std::string move_drawing_anchors(const std::string &part, const BandLayout &layout)
{
    pugi::xml_document doc;
    if (layout.empty() || !parse_part(doc, part))
        return part;
    for (pugi::xml_node anchor = doc.document_element().first_child(); anchor; anchor = anchor.next_sibling()) {
        const std::string_view kind = local_name(anchor.name());
        if (kind != "twoCellAnchor" && kind != "oneCellAnchor")
            continue;
        // "absolute" objects neither move nor size with cells, "oneCell"
        // objects move but keep their size, others move and size.
        const std::string_view edit_as = anchor.attribute("editAs").value();
        if (edit_as == "absolute")
            continue;
        pugi::xml_node from_row = child_named(child_named(anchor, "from"), "row");
        pugi::xml_node to_row = child_named(child_named(anchor, "to"), "row");
        if (!from_row)
            continue;
        const int from = from_row.text().as_int();
        const int moved_from = moved_anchor_row(from, layout);
        from_row.text().set(moved_from);
        if (to_row) {
            const int to = to_row.text().as_int();
            // With "oneCell" the lower edge moves by the same amount: a top going from 3 to 7
            // takes a bottom of 6 to 10. Otherwise it is mapped by itself, so an object that spans
            // a growing band stretches with it.
            to_row.text().set(edit_as == "oneCell" ? to + (moved_from - from) : moved_anchor_row(to, layout));
        }
    }
    return serialize_document(doc);
}

std::string move_table(const std::string &part, const BandLayout &layout, const WorkbookLayouts &layouts)
{
    pugi::xml_document doc;
    if (layout.empty() || !parse_part(doc, part))
        return part;
    const pugi::xml_node table = doc.document_element();
    auto move_ref = [&layout](pugi::xml_node n) {
        if (pugi::xml_attribute ref = n.attribute("ref")) {
            const std::string moved = move_range_list(ref.value(), layout);
            // An empty result would erase the range, so the old one stays.
            if (!moved.empty())
                ref.set_value(moved.c_str());
        }
    };
    move_ref(table);
    move_ref(child_named(table, "autoFilter"));
    // A table keeps at least one data row below its header, as spreadsheet
    // programs require; an empty band would leave it with none.
    const std::string ref = table.attribute("ref").value();
    const size_t colon = ref.find(':');
    CellAddress first, last;
    // A moved range of "A5:D5" is only the header and is grown to "A5:D6". An absent
    // headerRowCount counts as 1, and a range without a colon is left alone.
    if (table.attribute("headerRowCount").as_int(1) > 0 && colon != std::string::npos
        && parse_cell_address(std::string_view(ref).substr(0, colon), first)
        && parse_cell_address(std::string_view(ref).substr(colon + 1), last) && last.row == first.row
        && last.row < max_sheet_rows) {
        const std::string grown = format_cell_address(first.row, first.column) + ':'
            + format_cell_address(last.row + 1, last.column);
        table.attribute("ref").set_value(grown.c_str());
        if (pugi::xml_attribute filter = child_named(table, "autoFilter").attribute("ref"))
            filter.set_value(grown.c_str());
    }
    const FormulaPlace place{&layout, -1, 0};
    for (pugi::xml_node col = child_named(table, "tableColumns").first_child(); col; col = col.next_sibling())
        for (pugi::xml_node f = col.first_child(); f; f = f.next_sibling())
            if (is_element(f, "calculatedColumnFormula") || is_element(f, "totalsRowFormula"))
                f.text().set(move_formula(f.child_value(), layouts, place).c_str());
    return serialize_document(doc);
}

std::string move_comments(const std::string &part, const BandLayout &layout)
{
    pugi::xml_document doc;
    if (layout.empty() || !parse_part(doc, part))
        return part;
    pugi::xml_node list = child_named(doc.document_element(), "commentList");
    for (pugi::xml_node c = list.first_child(); c;) {
        // Taken before the removal, because remove_child destroys c and with it the link to the
        // next node.
        pugi::xml_node next = c.next_sibling();
        if (is_element(c, "comment")) {
            // A note belongs to one cell; on a band cell it stays with the first copy.
            CellAddress a;
            // No row comes back for a removed band or an unreadable address; the note is dropped
            // in both cases.
            const auto row = parse_cell_address(c.attribute("ref").value(), a) ? layout.map_first(a.row) : std::nullopt;
            if (!row)
                list.remove_child(c);
            else
                c.attribute("ref").set_value(format_cell_address(*row, a.column).c_str());
        }
        c = next;
    }
    return serialize_document(doc);
}

std::string move_legacy_drawing_rows(const std::string &part, const BandLayout &layout)
{
    if (layout.empty())
        return part;
    // Legacy drawings are not always well-formed XML, so the note shapes are
    // edited as text: <x:Row> holds the zero-based row of the note's cell,
    // <x:Anchor> the box as "col, off, row, off, col, off, row, off".
    QString text = QString::fromStdString(part);
    // Writers differ in the namespace prefixes ("v:", "x:", "ns0:").
    static const QRegularExpression shape_re(QStringLiteral("<((?:\\w+:)?)shape\\b.*?</\\1shape>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row_re(QStringLiteral("<((?:\\w+:)?)Row>\\s*(\\d+)\\s*</\\1Row>"));
    static const QRegularExpression anchor_re(QStringLiteral("<((?:\\w+:)?)Anchor>([^<]*)</\\1Anchor>"));
    QString out;
    qsizetype last = 0;
    // The word boundary after "shape" keeps out "shapetype", and the lazy match ends at the first
    // closing tag with the same prefix.
    auto it = shape_re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString shape = m.captured(0);
        const auto row_m = row_re.match(shape);
        if (row_m.hasMatch()) {
            const int row = row_m.captured(2).toInt();
            // The note's row decides the shift, and the box follows by the same amount, so it
            // keeps its height and its distance from the cell.
            const int delta = moved_anchor_row(row, layout) - row;
            shape.replace(row_m.capturedStart(2), row_m.capturedLength(2), QString::number(row + delta));
            // Searched only now: the new row number may have more digits, which would shift
            // positions found earlier.
            const auto anchor_m = anchor_re.match(shape);
            if (anchor_m.hasMatch()) {
                QStringList fields = anchor_m.captured(2).split(QLatin1Char(','));
                if (fields.size() == 8) {
                    // Fields 2 and 6 are the top and bottom rows: with a shift of 2, rows 4 and 8
                    // become 6 and 10.
                    for (int i : {2, 6})
                        fields[i] = QLatin1Char(' ') + QString::number(fields[i].trimmed().toInt() + delta);
                    shape.replace(anchor_m.capturedStart(2), anchor_m.capturedLength(2), fields.join(QLatin1Char(',')));
                }
            }
        }
        // Match positions refer to the unedited text, so the gaps are copied from there and the
        // edited shape goes in between.
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += shape;
        last = m.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out.toStdString();
}

std::string move_chart_ranges(const std::string &part, const WorkbookLayouts &layouts)
{
    pugi::xml_document doc;
    if (!layouts.any_band() || !parse_part(doc, part))
        return part;
    struct Walker : pugi::xml_tree_walker {
        const WorkbookLayouts *layouts;
        bool for_each(pugi::xml_node &n) override
        {
            // Series ranges (<c:f>) always name their sheet.
            if (n.type() == pugi::node_element && local_name(n.name()) == "f")
                n.text().set(move_formula(n.child_value(), *layouts, FormulaPlace{nullptr, -1, 0, true}).c_str());
            // Returning false would end the walk for the rest of the document.
            return true;
        }
    } walker;
    walker.layouts = &layouts;
    doc.traverse(walker);
    return serialize_document(doc);
}

} // namespace report
