#pragma once

#include "core/settings/station_settings.h"
#include "core/ui/main_window_controls.h"

#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QFileDialog;
class QWidget;

// What the results export and the graph export dialogs share: the template
// list, the template picker, the message boxes and the system's "open".
namespace export_dialog {

// Appends the ".xlsx", then the ".xlsm" files of `folder` to the list:
// paths holding "~" (lock files) and paths already listed (blanks trimmed,
// without regard to case) are passed over; after each append the first entry
// is selected.
void scan_templates(QComboBox *list, const QString &folder);
// Selects the last entry equal to `path`, or appends it and selects it.
void select_or_append(QComboBox *list, const QString &path);
// The combo box and the settings file's copy of a template list.
void load_list(QComboBox *list, const TemplateList &from);
void store_list(const QComboBox *list, TemplateList &to);

// The save dialog's extension and filter after a template: ".xlsm" when its
// name ends in "m" (any case), else ".xlsx".
void fit_save_dialog_to(QFileDialog *dialog, const QString &template_path);

// The text of a main-window label (sensor labels) or part-data edit; empty
// while the window has not built it.
QString main_window_text(const MainWindowControls &main_window, QLabel *MainWindowControls::*label);
QString main_window_text(const MainWindowControls &main_window, QLineEdit *(MainWindowControls::*edit)() const);

// Modal boxes with an empty caption, owned by `owner` (the station's
// modal message boxes, named "export_message" and "export_question").
void message(QWidget *owner, const QString &text);
bool ask(QWidget *owner, const QString &text);

// A notice that does not wait for the operator (unattended exports), owned
// by `main_window`: one box at a time; a later failure replaces the text of
// one still open.
void notice(QWidget *main_window, const QString &text);
QWidget *open_notice();

// The report engine's warnings after a written export (template tags that
// named nothing and were left empty): in a box over `owner`, or as the
// notice of an unattended export. Nothing when there are none.
void tell_template_warnings(QWidget *owner, const QStringList &warnings);
void notice_template_warnings(QWidget *main_window, const QStringList &warnings);

// Opens a written file with the system's "open" action; Messages[8] when
// that fails. Tests replace the action.
extern std::function<bool(const QString &path)> open_with_system;
void open_file(QWidget *owner, const QString &path);

} // namespace export_dialog
