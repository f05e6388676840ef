#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class RadioGroup;

// Builders of the settings dialog's pages: each puts a named control on the
// next row of its parent's grid, with its label (named "Label_" + the
// control's name, so language files reach it) in front where it has one.
namespace settings_widgets {

QGroupBox *group(QWidget *parent, const char *name, const QString &caption, int row, int column, int row_span = 1,
                 int column_span = 1);
QCheckBox *check(QWidget *parent, const char *name, const QString &caption);
QComboBox *combo(QWidget *parent, const char *name, const QString &label, const QStringList &items = {});
// A combo box that calls `before_open` each time the operator opens its list
// (for items that are costly to find, looked up only when wanted).
QComboBox *combo_filled_on_open(QWidget *parent, const char *name, const QString &label,
                                std::function<void()> before_open);
QLineEdit *edit(QWidget *parent, const char *name, const QString &label);
// A read-only path field with a highlight background and a "..." picker button.
QLineEdit *path(QWidget *parent, const char *name, const QString &label, const char *button_name,
                QPushButton **button);
RadioGroup *radio(QWidget *parent, const char *name, const QString &caption, const QStringList &items, int columns = 1);
// A list of check boxes, one per item, laid out in `columns` columns.
QListWidget *check_list(QWidget *parent, const char *name, const QStringList &items, int columns = 1);
QPushButton *button(QWidget *parent, const char *name, const QString &caption);
// Check states of a check list, item by item.
QList<bool> check_states(const QListWidget *box);

} // namespace settings_widgets
