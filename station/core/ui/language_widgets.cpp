/*
 * Carries texts between language-file lines and live Qt widgets, in both directions. To apply a
 * line, a target finds the form by object name, then the control inside it, and sets its caption
 * or item texts; the bool result tells whether the line counts as applied. LateLanguageTarget
 * filters lines by form and control name and passes its own to a WidgetLanguageTarget bound to one
 * window. The other direction walks each form's object tree and turns captions into master
 * entries. Both directions stop at nested windows, so a dialog's controls are never taken for its
 * parent's.
 */
#include "core/ui/language_widgets.h"

#include "core/ui/radio_group.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

namespace {
// The tab widget that shows `object` as one of its pages, and its index.
QTabWidget *tab_widget_of_page(const QObject *object, int *index)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent. *index is written only on success; each early return leaves the caller's value
    // as it was.
    const auto *page = qobject_cast<const QWidget *>(object);
    if (!page)
        return nullptr;
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    if (!stack)
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
    if (!tabs)
        return nullptr;
    const int i = tabs->indexOf(const_cast<QWidget *>(page));
    if (i < 0)
        return nullptr;
    *index = i;
    return tabs;
}

// The first matching type wins, so a group box or label used directly as a tab page gets its own
// text changed and not the tab's. The window title comes last and applies only to top-level
// widgets. An object that matches nothing is left unchanged, without an error.
void set_caption(QObject *object, const QString &text)
{
    int tab_index = -1;
    if (auto *label = qobject_cast<QLabel *>(object))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(object))
        button->setText(text);
    else if (auto *box = qobject_cast<QGroupBox *>(object))
        box->setTitle(text);
    else if (auto *menu = qobject_cast<QMenu *>(object))
        menu->setTitle(text);
    else if (auto *action = qobject_cast<QAction *>(object))
        action->setText(text);
    else if (QTabWidget *tabs = tab_widget_of_page(object, &tab_index))
        tabs->setTabText(tab_index, text);
    else if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isWindow())
        widget->setWindowTitle(text);
}

// A list of item texts inside a control: read its size, replace one entry.
struct ItemList {
    // Taken when the list is built. set does no range check of its own, so callers keep k within
    // 0..count-1.
    int count = 0;
    std::function<void(int, const QString &)> set;
};

// A RadioGroup supplies its own item list. For a plain group box only direct children count, so
// radio buttons of a box nested inside it are not mixed in.
QList<QRadioButton *> radio_items(QGroupBox *box)
{
    if (auto *group = qobject_cast<RadioGroup *>(box))
        return group->items();
    return box->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

// The setters capture raw pointers to the control, so the result must be used while the control
// lives and before its items change.
ItemList item_list_of(QObject *object)
{
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return {combo->count(), [combo](int k, const QString &t) { combo->setItemText(k, t); }};
    if (auto *list = qobject_cast<QListWidget *>(object))
        return {list->count(), [list](int k, const QString &t) { list->item(k)->setText(t); }};
    if (auto *box = qobject_cast<QGroupBox *>(object)) {
        const QList<QRadioButton *> items = radio_items(box);
        return {int(items.size()), [items](int k, const QString &t) { items[k]->setText(t); }};
    }
    // No items: count is 0 and set is an empty function, which would throw if called.
    // set_item_texts() compares with count first and so never calls it.
    return {};
}

// Item k takes texts[first + k]; false when there are more texts than items.
// Items before the first missing one are set, as a line stops there.
bool set_item_texts(QObject *control, const QStringList &texts, qsizetype first)
{
    // With first = 1, texts {"Mode", "A", "B", "C"} and two items, "A" goes to item 0 and "B" to
    // item 1; "C" gives k = 2, which equals count, so the result is false. Fewer texts than items
    // is a success, and the remaining items keep their text.
    const ItemList items = item_list_of(control);
    for (qsizetype t = first; t < texts.size(); ++t) {
        const int k = int(t - first);
        if (k >= items.count)
            return false;
        items.set(k, texts[t]);
    }
    return true;
}

// Qt's own children of composite widgets (tab bar arrows, spin-box editors,
// status-bar panels) are not the form's controls.
bool holds_only_qt_parts(const QObject *object)
{
    // This stops only the descent in collect_master_entries(); the object itself can still give an
    // entry, as a combo box does.
    return qobject_cast<const QTabBar *>(object) || qobject_cast<const QComboBox *>(object) ||
           qobject_cast<const QAbstractSpinBox *>(object) || qobject_cast<const QStatusBar *>(object);
}

// A dialog created with a form as its parent is a form of its own; its
// controls are not the parent's. Menus are windows too, but part of the form.
bool is_other_window(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget);
}

// The first object inside `parent` (not inside another window) named `name`
// without regard to case, depth first.
QObject *find_in_form(const QObject *parent, const QString &name)
{
    // A skipped window takes its whole subtree with it. A child is compared before its own
    // descendants, and `parent` itself is never a match.
    for (QObject *child : parent->children()) {
        if (is_other_window(child))
            continue;
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
        if (QObject *found = find_in_form(child, name))
            return found;
    }
    return nullptr;
}

// Qt gives some of its internal children names that begin with "qt_", such as the stack inside a
// tab widget. Their subtrees are still walked, since the form's own controls can lie below them.
bool is_named_control(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The prefixes are case-sensitive. Live value labels such as "xLabel1" fall under the first one.
// Only the object's own entry is dropped; its children are still collected.
bool left_out_of_master(const QString &name)
{
    return name.startsWith(QLatin1Char('x')) || name.startsWith(QLatin1String("lu_"));
}

// RadioGroup is tested before QGroupBox, since it would match that too and lose its item texts. Of
// the buttons, only push and tool buttons get a B entry; radio buttons of a RadioGroup appear in
// the group's R entry. An object of any other type adds nothing.
void append_master_entry(const QString &form, QObject *object, QList<MasterLanguageEntry> &entries)
{
    const QString name = object->objectName();
    int tab_index = -1;
    auto add = [&](char kind, const QString &text) { entries.append({QLatin1Char(kind), form, name, text}); };
    if (auto *label = qobject_cast<QLabel *>(object)) {
        add('L', label->text());
    } else if (qobject_cast<QPushButton *>(object) || qobject_cast<QToolButton *>(object)) {
        add('B', qobject_cast<QAbstractButton *>(object)->text());
    } else if (auto *group = qobject_cast<RadioGroup *>(object)) {
        // The title comes first, then the items: a group "Mode" with items "A" and "B" gives
        // "Mode;A;B". set_radio_group() expects its texts in the same order.
        QStringList texts{group->title()};
        for (QRadioButton *item : group->items())
            texts.append(item->text());
        add('R', texts.join(QLatin1Char(';')));
    } else if (auto *box = qobject_cast<QGroupBox *>(object)) {
        add('G', box->title());
    } else if (auto *menu = qobject_cast<QMenu *>(object)) {
        add('M', menu->title());
    } else if (auto *action = qobject_cast<QAction *>(object)) {
        add('M', action->text());
    } else if (QTabWidget *tabs = tab_widget_of_page(object, &tab_index)) {
        add('T', tabs->tabText(tab_index));
    } else if (auto *combo = qobject_cast<QComboBox *>(object)) {
        QStringList texts;
        for (int k = 0; k < combo->count(); ++k)
            texts.append(combo->itemText(k));
        add('C', texts.join(QLatin1Char(';')));
    }
}

// Raising a widget moves it to the end of its parent's children, and a stack
// raises its current page; pages therefore go in their index order.
QObjectList children_in_definition_order(const QObject *parent)
{
    const auto *stack = qobject_cast<const QStackedWidget *>(parent);
    if (!stack)
        return parent->children();
    QObjectList ordered;
    for (int i = 0; i < stack->count(); ++i)
        ordered.append(stack->widget(i));
    // The pages are children of the stack as well, so the check keeps them from being listed
    // twice. What remains, such as the layout, follows the pages.
    for (QObject *child : parent->children()) {
        if (!ordered.contains(child))
            ordered.append(child);
    }
    return ordered;
}

// Depth first, each object before its children, children in creation order:
// the order of the form's definition.
void collect_master_entries(const QString &form, const QObject *parent, QList<MasterLanguageEntry> &entries)
{
    for (QObject *child : children_in_definition_order(parent)) {
        if (is_other_window(child))
            continue;
        const QString name = child->objectName();
        if (is_named_control(name) && !left_out_of_master(name))
            append_master_entry(form, child, entries);
        // Runs for unnamed and left-out objects too, so a named control inside an unnamed
        // container still gets its entry.
        if (!holds_only_qt_parts(child))
            collect_master_entries(form, child, entries);
    }
}
} // namespace

// The order here is the order of station_forms(). Membership also matters: built_later() accepts
// lines for a missing form only if its name is in this list.
QStringList station_form_names()
{
    return {"Form1",        "form_settings",    "form_progress",   "form_error", "form_dio",   "form_pin",
            "form_export",  "form_about",       "form_confirm",    "Form_graph_export",        "form_ip_sensors",
            "form_cursor",  "form_values",      "form_messagebox", "form_database",            "form_qs",
            "Form_scan"};
}

// The outer loop runs over the names because Qt promises no order for its top-level widgets. Forms
// that do not exist are skipped, so the result can be shorter than the name list. Names are
// compared with case here, unlike in find_form().
QList<QWidget *> station_forms()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    QList<QWidget *> forms;
    for (const QString &name : station_form_names()) {
        for (QWidget *window : windows) {
            if (window->objectName() == name && !qobject_cast<QMenu *>(window)) {
                forms.append(window);
                break;
            }
        }
    }
    return forms;
}

// forms_ stays empty in this mode; find_form() asks the application on every call, so windows
// created after this object are found too.
WidgetLanguageTarget::WidgetLanguageTarget() : all_windows_(true) {}

// With a fixed list built_later() is always false, so a line for a form outside the list returns
// false. The widgets are not owned.
WidgetLanguageTarget::WidgetLanguageTarget(QList<QWidget *> forms) : forms_(std::move(forms)), all_windows_(false) {}

// An empty name is refused because it would equal the object name of any unnamed window. Null
// entries in the list are skipped.
QWidget *WidgetLanguageTarget::find_form(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    const QList<QWidget *> candidates = all_windows_ ? QApplication::topLevelWidgets() : forms_;
    for (QWidget *form : candidates) {
        if (form && !qobject_cast<QMenu *>(form) && form->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return form;
    }
    return nullptr;
}

// An empty control name is refused for the same reason: it would match the first unnamed child.
QObject *WidgetLanguageTarget::find_control(const QString &form_name, const QString &name) const
{
    QWidget *form = find_form(form_name);
    if (!form || name.isEmpty())
        return nullptr;
    return find_in_form(form, name);
}

// Among all windows, a station form that is not built yet (it is built on
// first use) takes its lines when it is built; they count as applied now.
bool WidgetLanguageTarget::built_later(const QString &form_name) const
{
    return all_windows_ && !find_form(form_name) && station_form_names().contains(form_name, Qt::CaseInsensitive);
}

// A form without the property yields an empty list, hence false. Callers ask only after
// find_control() has failed, so a control that exists is set even if its name is still listed.
bool WidgetLanguageTarget::control_built_later(const QString &form_name, const QString &control) const
{
    const QWidget *form = find_form(form_name);
    return form &&
           form->property(controls_built_later_property).toStringList().contains(control, Qt::CaseInsensitive);
}

bool WidgetLanguageTarget::set_form_caption(const QString &form_name, const QString &text)
{
    if (built_later(form_name))
        return true;
    QWidget *form = find_form(form_name);
    if (!form)
        return false;
    form->setWindowTitle(text);
    return true;
}

// True means the control was found or is expected later, not that a text changed: set_caption()
// may have no place for it.
bool WidgetLanguageTarget::set_control_caption(const QString &form, const QString &control, const QString &text)
{
    if (built_later(form))
        return true;
    QObject *object = find_control(form, control);
    if (!object)
        return control_built_later(form, control);
    set_caption(object, text);
    return true;
}

// texts[0] is the group's title and the items start at texts[1]. The title is set even when the
// item texts then turn out to be too many. An empty list changes nothing and returns true.
bool WidgetLanguageTarget::set_radio_group(const QString &form, const QString &control, const QStringList &texts)
{
    if (built_later(form))
        return true;
    QObject *object = find_control(form, control);
    if (!object)
        return control_built_later(form, control);
    if (!texts.isEmpty())
        set_caption(object, texts.first());
    return set_item_texts(object, texts, 1);
}

// Here the texts start at item 0, with no title. A control that has no items accepts only an empty
// list.
bool WidgetLanguageTarget::set_items(const QString &form, const QString &control, const QStringList &texts)
{
    if (built_later(form))
        return true;
    QObject *object = find_control(form, control);
    if (!object)
        return control_built_later(form, control);
    return set_item_texts(object, texts, 0);
}

// target_ gets a fixed list holding just this window, so its lines are applied now and not passed
// over as built later.
LateLanguageTarget::LateLanguageTarget(QWidget *window, const QList<QWidget *> &parts)
    : window_(window), target_({window}), whole_window_(parts.isEmpty())
{
    // The names are gathered once, so the parts must already hold their controls. findChildren()
    // searches all levels but leaves out the part itself, so a line naming the part is not taken.
    for (const QWidget *part : parts)
        for (const QObject *control : part->findChildren<QObject *>())
            if (!control->objectName().isEmpty())
                part_controls_.insert(control->objectName().toLower());
}

bool LateLanguageTarget::mine(const QString &form) const
{
    return form.compare(window_->objectName(), Qt::CaseInsensitive) == 0;
}

// The name is lowered to match the stored set, which keeps the lookup independent of case.
bool LateLanguageTarget::mine(const QString &form, const QString &control) const
{
    return mine(form) && (whole_window_ || part_controls_.contains(control.toLower()));
}

// The window title belongs to the whole window, so with parts given it is left alone and the line
// counts as applied. The || order matters: target_ is reached only for lines that are this
// object's own.
bool LateLanguageTarget::set_form_caption(const QString &form, const QString &text)
{
    return !whole_window_ || !mine(form) || target_.set_form_caption(form, text);
}

bool LateLanguageTarget::set_control_caption(const QString &form, const QString &control, const QString &text)
{
    return !mine(form, control) || target_.set_control_caption(form, control, text);
}

bool LateLanguageTarget::set_radio_group(const QString &form, const QString &control, const QStringList &texts)
{
    return !mine(form, control) || target_.set_radio_group(form, control, texts);
}

bool LateLanguageTarget::set_items(const QString &form, const QString &control, const QStringList &texts)
{
    return !mine(form, control) || target_.set_items(form, control, texts);
}

// The F entry carries the form's name as both form and control name. The "Form1" test concerns
// that entry alone; the main window's controls are still collected.
QList<MasterLanguageEntry> master_language_entries(const QList<QWidget *> &forms)
{
    QList<MasterLanguageEntry> entries;
    for (QWidget *form : forms) {
        const QString name = form->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("Form1")))
            entries.append({QLatin1Char('F'), name, name, form->windowTitle()});
        collect_master_entries(name, form, entries);
    }
    return entries;
}
