/*
 * Fills an .xlsx or .xlsm template with tables and values and saves the result as a new workbook.
 * Report::fill works on the package in memory: it scans each worksheet, computes how the bands
 * grow, and then writes the sheets and moves whatever refers to their rows. The layouts of all
 * worksheets must be known before the first one is written, because formulas may point to other
 * sheets. The output file is opened last, so an earlier failure leaves the destination untouched.
 */
#include "exports/report/report.h"

#include "exports/report/date_styles.h"
#include "exports/report/formula_references.h"
#include "exports/report/moved_parts.h"
#include "exports/report/sheet_filler.h"
#include "exports/report/workbook_structure.h"
#include "exports/report/xlsx_package.h"
#include "exports/report/xml_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

namespace report {

namespace {

const char workbook_type[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char macro_workbook_type[] = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
const char printer_settings_type[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings";

// Cells refer to shared strings by position, so the order of the part is kept. A part that is
// absent or cannot be parsed gives an empty list.
std::vector<std::string> read_shared_strings(const std::string *part)
{
    std::vector<std::string> strings;
    pugi::xml_document doc;
    if (!part || !parse_part(doc, *part))
        return strings;
    for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
        if (si.type() != pugi::node_element || local_name(si.name()) != "si")
            continue;
        // Rich-text runs are joined: "To" and "tal" give "Total". An item without text still adds
        // an empty string, since leaving it out would shift the index of each later one.
        std::string text;
        // Plain text and rich-text runs; phonetic hints (rPh) are not part of the text.
        for (pugi::xml_node n = si.first_child(); n; n = n.next_sibling()) {
            const std::string_view name = local_name(n.name());
            if (name == "t")
                text += n.child_value();
            else if (name == "r")
                text += child_named(n, "t").child_value();
        }
        strings.push_back(std::move(text));
    }
    return strings;
}

// A defined name "__Table__" marks the rows of table "Table"'s band.
void add_named_bands(WorkbookStructure &wb, const std::vector<TableBinding> &tables,
                     std::vector<std::unique_ptr<SheetFiller>> &fillers)
{
    const pugi::xml_node names = child_named(wb.doc().document_element(), "definedNames");
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling()) {
        const QString name = QString::fromUtf8(n.attribute("name").value());
        // "__Items__" has 9 characters, and the 5 after the first two are the table name "Items".
        // A size of 4 or less leaves no name between the underscores.
        if (!name.startsWith(QLatin1String("__")) || !name.endsWith(QLatin1String("__")) || name.size() <= 4)
            continue;
        const QString table_name = name.mid(2, name.size() - 4);
        for (size_t t = 0; t < tables.size(); ++t) {
            if (tables[t].name.compare(table_name, Qt::CaseInsensitive) != 0)
                continue;
            // The attribute is a zero-based index into the workbook's sheets; -1 stands for a name
            // that is valid in the whole workbook.
            const int local = n.attribute("localSheetId").as_int(-1);
            // Used here only to parse: the callback reads each reference and the rewritten text is
            // dropped. A reference without a sheet belongs to the sheet the name is local to.
            // Whole columns have row 0 and mark no band.
            rewrite_formula_references(n.child_value(), [&](FormulaReference &ref) {
                std::string sheet(ref.sheet);
                if (sheet.empty() && local >= 0 && local < int(wb.sheets().size()))
                    sheet = wb.sheets()[size_t(local)].name;
                for (auto &f : fillers)
                    if (f && QString::fromStdString(f->name()).compare(QString::fromStdString(sheet), Qt::CaseInsensitive) == 0
                        && ref.first.row > 0)
                        f->add_band_rows(int(t), ref.first.row, ref.last.row);
                return true;
            });
        }
    }
}

// Names stand in no band, so place.band stays -1 and a range over a band grows to cover its
// copies. For a workbook-wide name place.sheet stays null, which leaves references without a sheet
// name unchanged.
void move_defined_names(WorkbookStructure &wb, const WorkbookLayouts &layouts)
{
    const pugi::xml_node names = child_named(wb.doc().document_element(), "definedNames");
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const int local = n.attribute("localSheetId").as_int(-1);
        FormulaPlace place;
        if (local >= 0 && local < int(wb.sheets().size()))
            place.sheet = layouts.find(wb.sheets()[size_t(local)].name);
        n.text().set(move_formula(n.child_value(), layouts, place).c_str());
    }
}

// Spreadsheet programs recalculate on open; the calculation chain lists
// cells of the template and would no longer match.
void recalculate_on_open(XlsxPackage &package, WorkbookStructure &wb)
{
    pugi::xml_node root = wb.doc().document_element();
    pugi::xml_node calc = child_named(root, "calcPr");
    if (!calc) {
        // The file format fixes the order of the workbook's child elements. The names are tried in
        // that order, so `after` ends as the last one present, and the new element goes right
        // behind it.
        pugi::xml_node after;
        for (const char *name : {"sheets", "functionGroups", "externalReferences", "definedNames"})
            if (pugi::xml_node n = child_named(root, name))
                after = n;
        const std::string name = prefix_of(root) + "calcPr";
        calc = after ? root.insert_child_after(name.c_str(), after) : root.append_child(name.c_str());
    }
    if (!calc.attribute("fullCalcOnLoad"))
        calc.append_attribute("fullCalcOnLoad");
    calc.attribute("fullCalcOnLoad").set_value("1");

    // The part, its content type and its relationship go together; an entry left behind would
    // point to a part that no longer exists.
    for (const Relationship &r : wb.relationships())
        if (ends_with(r.type, "/calcChain")) {
            package.remove(r.target);
            remove_content_type_override(package, r.target);
            remove_relationship(package, wb.part(), r.id);
        }
}

// The workbook's content type says whether it may hold macros; an .xlsx
// output also loses the macro project, which its format cannot carry.
void set_output_format(XlsxPackage &package, const WorkbookStructure &wb, bool macros)
{
    set_override_content_type(package, wb.part(), macros ? macro_workbook_type : workbook_type);
    if (macros)
        return;
    for (const Relationship &r : wb.relationships()) {
        if (!ends_with(r.type, "/vbaProject"))
            continue;
        // The macro project's own relationships are read before their part is removed; afterwards
        // its sub-parts could no longer be found. External targets are not in the package, so
        // there is nothing to remove for them.
        for (const Relationship &sub : package.relationships(r.target))
            if (!sub.external) {
                package.remove(sub.target);
                remove_content_type_override(package, sub.target);
            }
        package.remove(XlsxPackage::relationships_part(r.target));
        package.remove(r.target);
        remove_content_type_override(package, r.target);
        remove_relationship(package, wb.part(), r.id);
    }
    // A default type for ".bin" that names the macro project would type the
    // remaining binary parts (printer settings) wrongly.
    pugi::xml_document types;
    if (!parse_part(types, *package.find("[Content_Types].xml")))
        return;
    // Counted after the macro parts are gone, so a hit means that some other binary part still
    // relies on the default type for its extension.
    bool other_bin = false;
    for (const PackagePart &p : package.parts())
        if (ends_with(p.name, ".bin"))
            other_bin = true;
    for (pugi::xml_node n = types.document_element().first_child(); n; n = n.next_sibling()) {
        if (local_name(n.name()) == "Default" && QString::fromUtf8(n.attribute("Extension").value()).compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0
            && std::string_view(n.attribute("ContentType").value()) == "application/vnd.ms-office.vbaProject") {
            // The entry is retyped while .bin parts remain and dropped otherwise. Leaving the loop
            // afterwards also matters because a removed node has no next sibling to go on to.
            if (other_bin)
                n.attribute("ContentType").set_value(printer_settings_type);
            else
                types.document_element().remove_child(n);
            package.set("[Content_Types].xml", serialize_document(types));
            break;
        }
    }
}

} // namespace

// Keeps the pointer and copies no rows, so the table must live until run() has returned. Names
// match without regard to case, and adding one again replaces its rows. A null pointer is accepted
// here and skipped in fill.
void Report::add_table(const QString &name, const Table *rows)
{
    for (auto &t : tables_)
        if (t.first.compare(name, Qt::CaseInsensitive) == 0) {
            t.second = rows;
            return;
        }
    tables_.push_back({name, rows});
}

// Names that differ in case alone share one entry, and the last value wins. This fits fill, which
// stores the values under case-folded keys.
void Report::set_value(const QString &name, const Value &value)
{
    for (auto &v : values_)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
            v.second = value;
            return;
        }
    values_.push_back({name, value});
}

// Turns standard exceptions into error_text-style messages and false. bad_alloc derives from
// std::exception, so its handler has to come first to be reached.
bool Report::run(const QString &template_path, const QString &output_path)
{
    try {
        return fill(template_path, output_path);
    } catch (const std::bad_alloc &) {
        error_ = QStringLiteral("Not enough memory to fill \"%1\" into \"%2\".").arg(template_path, output_path);
    } catch (const std::exception &e) {
        error_ = QStringLiteral("Cannot fill \"%1\" into \"%2\": %3").arg(template_path, output_path, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool Report::fill(const QString &template_path, const QString &output_path)
{
    error_.clear();
    warnings_.clear();
    // Lower-casing lets "Report.XLSM" pass. The suffix also decides at the end whether the macros
    // are kept.
    const QString suffix = QFileInfo(output_path).suffix().toLower();
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xlsm")) {
        error_ = QStringLiteral("The report \"%1\" must be an .xlsx or .xlsm file.").arg(output_path);
        return false;
    }
    // Checked before the template is read, so a refused output costs no work.
    if (!allow_overwrite_ && QFileInfo::exists(output_path)) {
        error_ = QStringLiteral("The file \"%1\" exists already.").arg(output_path);
        return false;
    }

    XlsxPackage package;
    if (!package.read(template_path, error_))
        return false;
    WorkbookStructure wb;
    if (!wb.load(package, template_path, error_))
        return false;

    FillInputs inputs;
    for (const auto &[name, table] : tables_)
        if (table)
            inputs.tables.push_back({name, table});
    // Folded keys make the lookup independent of case; a search in inputs.values must fold its
    // name in the same way.
    for (const auto &[name, value] : values_)
        inputs.values[name.toCaseFolded()] = value;
    const std::string shared_part = wb.related_part("/sharedStrings");
    inputs.shared_strings = read_shared_strings(shared_part.empty() ? nullptr : package.find(shared_part));
    const std::string_view date1904 = child_named(wb.doc().document_element(), "workbookPr").attribute("date1904").value();
    // XML booleans may be written as "1" or "true", so both spellings count. With this flag a
    // workbook counts its days from 1904 instead of 1900.
    inputs.date1904 = date1904 == "1" || date1904 == "true";

    TagWarnings warnings;
    std::vector<std::unique_ptr<SheetFiller>> fillers;
    for (const SheetEntry &s : wb.sheets()) {
        if (!s.is_worksheet()) {
            // The null entry keeps fillers[i] in step with wb.sheets()[i]; the write loop below
            // pairs them by index.
            fillers.push_back(nullptr);
            continue;
        }
        auto filler = std::make_unique<SheetFiller>(s.name, inputs, warnings);
        QString error;
        if (!filler->scan(*package.find(s.part), error)) {
            error_ = QStringLiteral("The workbook \"%1\" cannot be filled: %2").arg(template_path, error);
            return false;
        }
        fillers.push_back(std::move(filler));
    }
    // Must come after the scan, which creates the fillers' content, and before make_layout, which
    // turns the bands into row positions. The defined names still hold template rows at this
    // point.
    add_named_bands(wb, inputs.tables, fillers);

    WorkbookLayouts layouts;
    for (auto &f : fillers) {
        if (!f)
            continue;
        QString error;
        if (!f->make_layout(error)) {
            error_ = QStringLiteral("The workbook \"%1\" cannot be filled: %2").arg(template_path, error);
            return false;
        }
        layouts.set(f->name(), f->layout());
    }

    // One object serves all sheets, because the styles part belongs to the workbook. It is saved
    // only after the last sheet is written, since writing a sheet may add styles.
    DateStyles styles;
    const std::string styles_part = wb.related_part("/styles");
    styles.load(styles_part.empty() ? nullptr : package.find(styles_part));

    for (size_t i = 0; i < fillers.size(); ++i) {
        SheetFiller *f = fillers[i].get();
        if (!f)
            continue;
        const SheetEntry &s = wb.sheets()[i];
        package.set(s.part, f->write(layouts, styles));
        // Without a band no row of this sheet moves, so its drawings, tables and comments can stay
        // as they are.
        if (f->layout().empty())
            continue;
        for (const Relationship &r : package.relationships(s.part)) {
            // External targets and targets absent from the package give a null pointer and are
            // skipped. The pointer refers to the stored text, so assigning through it changes the
            // package directly.
            std::string *part = r.external ? nullptr : package.find(r.target);
            if (!part)
                continue;
            if (ends_with(r.type, "/drawing"))
                *part = move_drawing_anchors(*part, f->layout());
            else if (ends_with(r.type, "/table"))
                *part = move_table(*part, f->layout(), layouts);
            else if (ends_with(r.type, "/comments"))
                *part = move_comments(*part, f->layout());
            else if (ends_with(r.type, "/vmlDrawing"))
                *part = move_legacy_drawing_rows(*part, f->layout());
        }
    }
    // A chart may take its series from a sheet other than the one it stands on, so one band
    // anywhere is reason to pass every chart part through. They are found by folder and not
    // through relationships.
    if (layouts.any_band()) {
        std::vector<std::string> charts;
        for (const PackagePart &p : package.parts())
            if (p.name.rfind("xl/charts/", 0) == 0 && ends_with(p.name, ".xml"))
                charts.push_back(p.name);
        for (const std::string &name : charts)
            *package.find(name) = move_chart_ranges(*package.find(name), layouts);
    }
    // Held back until now because add_named_bands needed the template's rows. This call and the
    // next both edit the workbook document, so its content is stored in the package after them.
    move_defined_names(wb, layouts);
    recalculate_on_open(package, wb);
    package.set(wb.part(), wb.content());
    if (styles.changed())
        package.set(styles_part, styles.saved());
    set_output_format(package, wb, suffix == QLatin1String("xlsm"));

    // Taken before saving, so the warnings are available even if writing the file then fails. A
    // failure before this point leaves the list empty.
    warnings_ = warnings.list();

    QSaveFile out(output_path);
    // Makes opening fail when no temporary file can be created beside the output, instead of
    // writing into an existing report directly.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("Cannot write \"%1\": %2").arg(output_path, out.errorString());
        return false;
    }
    QString error;
    if (!package.write(out, error)) {
        // Discards the temporary file, so a report that already existed under this name keeps its
        // content.
        out.cancelWriting();
        error_ = QStringLiteral("Cannot write \"%1\": %2").arg(output_path, error);
        return false;
    }
    // Only the commit puts the new file in place of the old one, so its result decides whether the
    // report counts as written.
    if (!out.commit()) {
        error_ = QStringLiteral("Cannot write \"%1\": %2").arg(output_path, out.errorString());
        return false;
    }
    return true;
}

} // namespace report
