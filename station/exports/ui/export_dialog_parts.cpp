/*
 * Shared pieces of the export dialogs: filling and saving template lists, adapting the save dialog
 * to a template, reading main window texts and showing messages. Template lists hold full paths as
 * their item text, and that text is what duplicates and selections are matched on. Notices share
 * one box, while messages and questions each make their own call.
 */
#include "exports/ui/export_dialog_parts.h"

#include "core/texts/message_texts.h"
#include "core/ui/message_box.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace export_dialog {

// A replaceable function object; open_file goes through it and treats an empty one as a failure to
// open.
std::function<bool(const QString &path)> open_with_system = [](const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

// Adds to the list without clearing it, ".xlsx" files before ".xlsm" and each group by name.
void scan_templates(QComboBox *list, const QString &folder)
{
    const QDir dir(folder);
    for (const char *pattern : {"*.xlsx", "*.xlsm"}) {
        for (const QString &name : dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name)) {
            const QString path = dir.absoluteFilePath(name);
            // Office keeps "~$" owner files beside open workbooks, and these match the patterns
            // too.
            if (path.contains(QLatin1Char('~')))
                continue;
            bool listed = false;
            for (int i = 0; i < list->count() && !listed; ++i)
                listed = list->itemText(i).trimmed().compare(path.trimmed(), Qt::CaseInsensitive) == 0;
            if (listed)
                continue;
            list->addItem(path);
            // Runs only after an addition, so a scan that finds nothing new leaves the selection
            // alone.
            list->setCurrentIndex(0);
        }
    }
}

void select_or_append(QComboBox *list, const QString &path)
{
    // Searches from the end, so the last of several equal entries is selected. The match is exact,
    // unlike the comparison in scan_templates, which ignores case and outer blanks.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->itemText(i) == path) {
            list->setCurrentIndex(i);
            return;
        }
    list->addItem(path);
    list->setCurrentIndex(list->count() - 1);
}

void load_list(QComboBox *list, const TemplateList &from)
{
    list->clear();
    list->addItems(from.entries);
    // A stored index beyond the list selects nothing: with 3 entries, 3 becomes -1.
    list->setCurrentIndex(from.selected < list->count() ? from.selected : -1);
}

void store_list(const QComboBox *list, TemplateList &to)
{
    to.entries.clear();
    for (int i = 0; i < list->count(); ++i)
        to.entries << list->itemText(i);
    to.selected = list->currentIndex();
}

void fit_save_dialog_to(QFileDialog *dialog, const QString &template_path)
{
    // The last letter decides: ".xlsm" ends in "m", ".xlsx" does not.
    const bool macro = template_path.endsWith(QLatin1Char('m'), Qt::CaseInsensitive);
    dialog->setDefaultSuffix(macro ? QStringLiteral("xlsm") : QStringLiteral("xlsx"));
    const QStringList filters = dialog->nameFilters();
    // Expects the ".xlsx" filter first and the ".xlsm" filter second; with fewer than two filters
    // the selection stays as it is.
    if (filters.size() >= 2)
        dialog->selectNameFilter(filters[macro ? 1 : 0]);
}

QString main_window_text(const MainWindowControls &main_window, QLabel *MainWindowControls::*label)
{
    const QLabel *control = main_window.*label;
    return control ? control->text() : QString();
}

QString main_window_text(const MainWindowControls &main_window, QLineEdit *(MainWindowControls::*edit)() const)
{
    const QLineEdit *control = (main_window.*edit)();
    return control ? control->text() : QString();
}

void message(QWidget *owner, const QString &text) { show_modal_message(owner, text, "export_message"); }

bool ask(QWidget *owner, const QString &text) { return ask_yes_no(owner, text, "export_question"); }

namespace {
// QPointer turns null when the box is destroyed, so the next notice opens a new one.
QPointer<QMessageBox> notice_box;
}

void notice(QWidget *main_window, const QString &text)
{
    // While a box exists, the new text replaces the old one and `main_window` is not used.
    if (notice_box) {
        notice_box->setText(text);
        notice_box->raise();
        return;
    }
    notice_box = open_message_box(main_window, text, "export_notice");
}

QWidget *open_notice() { return notice_box; }

void tell_template_warnings(QWidget *owner, const QStringList &warnings)
{
    if (!warnings.isEmpty())
        message(owner, warnings.join(QLatin1Char('\n')));
}

void notice_template_warnings(QWidget *main_window, const QStringList &warnings)
{
    if (!warnings.isEmpty())
        notice(main_window, warnings.join(QLatin1Char('\n')));
}

void open_file(QWidget *owner, const QString &path)
{
    // The first test matters because calling an empty std::function throws.
    if (!open_with_system || !open_with_system(path))
        message(owner, Messages[8]);
}

} // namespace export_dialog
