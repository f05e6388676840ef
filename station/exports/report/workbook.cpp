/*
 * Holds a workbook read from disk, tracks its active sheet, and writes a copy in which only that
 * sheet shows. open comes first, since it fills the package and the structure parsed from it.
 * Sheet numbers count from 1 here but from 0 in the workbook part, so the code converts between
 * the two.
 */
#include "exports/report/workbook.h"

#include "exports/report/xml_text.h"

#include <QIODevice>

namespace report {

bool Workbook::open(const QString &path)
{
    path_ = path;
    error_.clear();
    if (!package_.read(path, error_) || !structure_.load(package_, path, error_))
        return false;
    active_ = 1;
    const pugi::xml_node view = child_named(child_named(structure_.doc().document_element(), "bookViews"), "workbookView");
    const int tab = view.attribute("activeTab").as_int(0);
    if (tab >= 0 && tab < sheet_count())
        active_ = tab + 1;
    return true;
}

QStringList Workbook::sheet_names() const
{
    QStringList names;
    for (const SheetEntry &s : structure_.sheets())
        names << QString::fromStdString(s.name);
    return names;
}

bool Workbook::set_active_sheet(int number)
{
    if (number < 1 || number > sheet_count()) {
        error_ = QStringLiteral("The workbook \"%1\" has no sheet %2.").arg(path_).arg(number);
        return false;
    }
    active_ = number;
    return true;
}

bool Workbook::write_active_sheet_only(QIODevice &out, QString &error)
{
    if (sheet_count() == 0) {
        error = QStringLiteral("No workbook is open.");
        return false;
    }
    // The edits below change the structure's document in place, but only this copy of the package
    // receives the result. With sheet 2 of 3 active, index is 1 and sheets 1 and 3 become hidden.
    XlsxPackage copy = package_;
    const int index = active_ - 1;
    int i = 0;
    for (const SheetEntry &s : structure_.sheets()) {
        pugi::xml_node node = s.node;
        if (i++ == index) {
            // A sheet without a state is visible, so this also shows an active sheet that was
            // hidden.
            node.remove_attribute("state");
        } else {
            if (!node.attribute("state"))
                node.append_attribute("state");
            node.attribute("state").set_value("hidden");
        }
    }
    pugi::xml_node root = structure_.doc().document_element();
    pugi::xml_node views = child_named(root, "bookViews");
    // The schema wants bookViews before sheets, hence an insertion and not an append.
    if (!views) {
        pugi::xml_node sheets = child_named(root, "sheets");
        views = root.insert_child_before((prefix_of(root) + "bookViews").c_str(), sheets);
    }
    pugi::xml_node view = child_named(views, "workbookView");
    if (!view)
        view = views.append_child((prefix_of(root) + "workbookView").c_str());
    for (const char *attr : {"activeTab", "firstSheet"}) {
        if (!view.attribute(attr))
            view.append_attribute(attr);
        view.attribute(attr).set_value(index);
    }
    copy.set(structure_.part(), structure_.content());
    // The open workbook itself stays as it was read.
    structure_.load(package_, path_, error);
    return copy.write(out, error);
}

} // namespace report
