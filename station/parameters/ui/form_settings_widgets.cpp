/*
 * Builds the controls of a settings page, one call per control. A builder gets the parent's grid
 * from grid_of, which creates it on first use, sets the object name, and places the control; all
 * but group append at the row next_row gives. Rows therefore follow the order of the calls. Column
 * 0 holds captions, column 1 the controls that stretch, column 2 the picker buttons. Passing a
 * returned group box as parent to further calls fills that box with a grid of its own.
 */
#include "parameters/ui/form_settings_widgets.h"

#include "core/ui/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace settings_widgets {
namespace {

// Passing the parent to the constructor installs the grid as its layout, so the next call for the
// same parent finds it. The parent must have either no layout yet or a grid.
QGridLayout *grid_of(QWidget *parent)
{
    if (auto *grid = qobject_cast<QGridLayout *>(parent->layout()))
        return grid;
    auto *grid = new QGridLayout(parent);
    // Column 1 takes the spare width, so edits and combos grow while captions and picker buttons
    // keep their size.
    grid->setColumnStretch(1, 1);
    // Close rows: the longest pages fit a 1024 x 600 screen.
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    return grid;
}

// An empty grid still reports one row.
int next_row(QGridLayout *grid) { return grid->count() == 0 ? 0 : grid->rowCount(); }

template <typename Control> Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A labelled control on the next row: label in column 0, control in column 1.
template <typename Control> Control *labelled(QWidget *parent, const char *name, const QString &label, Control *control)
{
    QGridLayout *grid = grid_of(parent);
    const int row = next_row(grid);
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(name));
    // The buddy lets a mnemonic in the caption move the focus to the control.
    caption->setBuddy(control);
    grid->addWidget(caption, row, 0);
    grid->addWidget(named(control, name), row, 1);
    return control;
}

} // namespace

QGroupBox *group(QWidget *parent, const char *name, const QString &caption, int row, int column, int row_span,
                 int column_span)
{
    // The caller chooses the cell here, as groups can stand side by side or span several cells.
    auto *box = named(new QGroupBox(caption, parent), name);
    grid_of(parent)->addWidget(box, row, column, row_span, column_span);
    return box;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    QGridLayout *grid = grid_of(parent);
    auto *box = named(new QCheckBox(caption, parent), name);
    // Three columns wide, so that a long caption also uses the space of the control and picker
    // columns.
    grid->addWidget(box, next_row(grid), 0, 1, 3);
    return box;
}

QComboBox *combo(QWidget *parent, const char *name, const QString &label, const QStringList &items)
{
    auto *box = labelled(parent, name, label, new QComboBox(parent));
    box->addItems(items);
    return box;
}

namespace {
class ComboFilledOnOpen : public QComboBox {
public:
    ComboFilledOnOpen(QWidget *parent, std::function<void()> before_open)
        : QComboBox(parent), before_open_(std::move(before_open))
    {
    }
    void showPopup() override
    {
        // Runs before the base class opens the list, so that items added by the callback are
        // already in it. An empty function is skipped, since calling one would throw.
        if (before_open_)
            before_open_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> before_open_;
};
} // namespace

QComboBox *combo_filled_on_open(QWidget *parent, const char *name, const QString &label,
                                std::function<void()> before_open)
{
    return labelled(parent, name, label, new ComboFilledOnOpen(parent, std::move(before_open)));
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &label)
{
    return labelled(parent, name, label, new QLineEdit(parent));
}

QLineEdit *path(QWidget *parent, const char *name, const QString &label, const char *button_name,
                QPushButton **button)
{
    QLineEdit *field = labelled(parent, name, label, new QLineEdit(parent));
    // Read-only stops typing, but setText still works and still emits textChanged, which keeps the
    // tooltip in step.
    field->setReadOnly(true);
    // A long path shows only its end in the field; the tooltip has all of it.
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString &text) { field->setToolTip(text); });
    field->setStyleSheet(QStringLiteral("QLineEdit { background-color: palette(highlight); color: palette(highlighted-text); }"));
    QGridLayout *grid = grid_of(parent);
    // The picker must share the field's row, and next_row already points below it: with the field
    // in row 4 it returns 5. So the grid is asked where the field went.
    int row = 0, column = 0, row_span = 0, column_span = 0;
    grid->getItemPosition(grid->indexOf(field), &row, &column, &row_span, &column_span);
    auto *picker = named(new QPushButton(QStringLiteral("..."), parent), button_name);
    picker->setFixedWidth(30);
    grid->addWidget(picker, row, 2);
    // A caller that doesn't need the picker may pass null.
    if (button)
        *button = picker;
    return field;
}

RadioGroup *radio(QWidget *parent, const char *name, const QString &caption, const QStringList &items, int columns)
{
    auto *group = named(new RadioGroup(caption, parent), name);
    for (const QString &item : items)
        group->add_item(item);
    group->set_columns(columns);
    QGridLayout *grid = grid_of(parent);
    grid->addWidget(group, next_row(grid), 0, 1, 3);
    return group;
}

QListWidget *check_list(QWidget *parent, const char *name, const QStringList &items, int columns)
{
    auto *box = named(new QListWidget(parent), name);
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, box);
        // These flags replace the default ones and leave out selection: a row can be ticked but
        // not selected. The check state set next is what makes the box appear.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    if (columns > 1) {
        // Items fill a column top to bottom, then the next one.
        box->setFlow(QListView::TopToBottom);
        // Wrapping starts a new column once the height is used up; Adjust repeats the layout
        // whenever the list is resized.
        box->setWrapping(true);
        box->setResizeMode(QListView::Adjust);
    }
    QGridLayout *grid = grid_of(parent);
    grid->addWidget(box, next_row(grid), 0, 1, 3);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    QGridLayout *grid = grid_of(parent);
    auto *b = named(new QPushButton(caption, parent), name);
    // Left alignment keeps the button at its natural width instead of filling both columns.
    grid->addWidget(b, next_row(grid), 0, 1, 2, Qt::AlignLeft);
    return b;
}

QList<bool> check_states(const QListWidget *box)
{
    // Entry i belongs to row i, the order in which check_list received its items; an empty list
    // gives an empty result.
    QList<bool> states;
    for (int i = 0; i < box->count(); ++i)
        states.append(box->item(i)->checkState() == Qt::Checked);
    return states;
}

} // namespace settings_widgets
