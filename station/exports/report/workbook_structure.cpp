/*
 * Reads the workbook part of a package into a list of sheets, and edits the package's content
 * types and relationships. load finds the workbook part through the package's root relationships,
 * parses it, and ties each sheet element to its part by relationship id. The entries hold node
 * handles into the parsed document, so a change made through a node shows up in content, and
 * handles from an earlier load must not be used after a new one. The free functions at the end
 * keep no state: each parses the part it needs from the package.
 */
#include "exports/report/workbook_structure.h"

#include "exports/report/xml_text.h"

namespace report {

bool ends_with(std::string_view s, std::string_view suffix)
{
    // The length test must come first, because the subtraction would wrap around for a string
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool SheetEntry::is_worksheet() const { return ends_with(type, "/worksheet"); }

bool WorkbookStructure::load(const XlsxPackage &package, const QString &path, QString &error)
{
    sheets_.clear();
    part_.clear();
    // Types are compared by their ending because the transitional and strict forms of the format
    // use different URI prefixes. If several relationships match, the last one is taken.
    for (const Relationship &r : package.relationships(""))
        if (ends_with(r.type, "/officeDocument") && !r.external)
            part_ = r.target;
    const std::string *data = part_.empty() ? nullptr : package.find(part_);
    if (!data) {
        error = QStringLiteral("The file \"%1\" is not a workbook (no workbook part).").arg(path);
        return false;
    }
    if (!parse_part(doc_, *data)) {
        error = QStringLiteral("The workbook \"%1\" is damaged (workbook part).").arg(path);
        return false;
    }
    rels_ = package.relationships(part_);
    const pugi::xml_node sheets = child_named(doc_.document_element(), "sheets");
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || local_name(s.name()) != "sheet")
            continue;
        SheetEntry e;
        e.name = s.attribute("name").value();
        e.node = s;
        std::string id;
        // The relationship id is the prefixed attribute, usually "r:id". The prefix is the file's
        // own choice, so the local name is compared, and a plain "id" is passed over.
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
            if (local_name(a.name()) == "id" && std::string_view(a.name()) != "id")
                id = a.value();
        for (const Relationship &r : rels_)
            if (r.id == id) {
                e.part = r.target;
                e.type = r.type;
            }
        // Covers both an id that matches no relationship and a target the package does not hold.
        // Either one fails the whole load; the sheet is not skipped.
        if (e.part.empty() || !package.has(e.part)) {
            error = QStringLiteral("The workbook \"%1\" lacks its sheet \"%2\".").arg(path, QString::fromStdString(e.name));
            return false;
        }
        sheets_.push_back(std::move(e));
    }
    if (sheets_.empty()) {
        error = QStringLiteral("The workbook \"%1\" has no sheet.").arg(path);
        return false;
    }
    return true;
}

std::string WorkbookStructure::related_part(std::string_view type_suffix) const
{
    for (const Relationship &r : rels_)
        if (!r.external && ends_with(r.type, type_suffix))
            return r.target;
    return {};
}

std::string WorkbookStructure::content() const { return serialize_document(doc_); }

namespace {

bool load_types(const XlsxPackage &package, pugi::xml_document &doc)
{
    const std::string *data = package.find("[Content_Types].xml");
    return data && parse_part(doc, *data);
}

pugi::xml_node find_override(pugi::xml_document &doc, const std::string &part)
{
    // PartName starts with a slash, while the part names used in the package do not.
    const std::string name = "/" + part;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
        if (local_name(n.name()) == "Override" && name == n.attribute("PartName").value())
            return n;
    return {};
}

} // namespace

void set_override_content_type(XlsxPackage &package, const std::string &part, const std::string &type)
{
    pugi::xml_document doc;
    // Without a readable content types part the package stays as it is, and the caller is not
    // told.
    if (!load_types(package, doc))
        return;
    pugi::xml_node n = find_override(doc, part);
    if (!n) {
        n = doc.document_element().append_child("Override");
        n.append_attribute("PartName").set_value(("/" + part).c_str());
        n.append_attribute("ContentType");
    }
    n.attribute("ContentType").set_value(type.c_str());
    package.set("[Content_Types].xml", serialize_document(doc));
}

void remove_content_type_override(XlsxPackage &package, const std::string &part)
{
    pugi::xml_document doc;
    if (!load_types(package, doc))
        return;
    if (pugi::xml_node n = find_override(doc, part)) {
        doc.document_element().remove_child(n);
        package.set("[Content_Types].xml", serialize_document(doc));
    }
}

std::string override_content_type(const XlsxPackage &package, const std::string &part)
{
    pugi::xml_document doc;
    if (!load_types(package, doc))
        return {};
    // With no override the node is null, and pugixml reads its attributes as empty, so the result
    // is an empty string.
    return find_override(doc, part).attribute("ContentType").value();
}

void remove_relationship(XlsxPackage &package, const std::string &part, const std::string &id)
{
    const std::string rels_part = XlsxPackage::relationships_part(part);
    const std::string *data = package.find(rels_part);
    pugi::xml_document doc;
    if (!data || !parse_part(doc, *data))
        return;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
        if (id == n.attribute("Id").value()) {
            // The loop has to end here: the removed node can no longer be asked for its next
            // sibling.
            doc.document_element().remove_child(n);
            break;
        }
    package.set(rels_part, serialize_document(doc));
}

} // namespace report
