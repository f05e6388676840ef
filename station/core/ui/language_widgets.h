#pragma once

#include "core/texts/language_file.h"

#include <QList>
#include <QSet>
#include <QStringList>

class QObject;
class QWidget;

// The forms of the station in the order the program creates them; language
// files name them by these object names.
QStringList station_form_names();

// The station's existing forms among the application's windows, in creation
// order.
QList<QWidget *> station_forms();

inline constexpr char controls_built_later_property[] = "controls_built_later";

// Applies language-file lines to live windows. Forms are the given windows
// (by default every window of the application); forms and controls are found
// by object name without regard to case, controls among all objects the
// form holds (widgets, menus, actions).
//
// A caption goes wherever the control shows one: label and button text,
// group-box title, tab text of a tab page, menu or action text, window
// title. A control without a caption takes the line without effect. Lines of
// a station form that is not built yet pass; the form takes them when it is
// built. Items
// are the entries of a combo box or list, or the radio buttons of a group.
// Among all windows, the lines of a station form not built yet count as
// applied: the form takes them when it is built (app/station_windows.h).
// So do the lines of controls a form builds on first use: the form names
// them in its property `controls_built_later` (a string list) until it
// builds them, and then applies their lines itself.
class WidgetLanguageTarget : public LanguageTarget {
public:
    WidgetLanguageTarget();
    explicit WidgetLanguageTarget(QList<QWidget *> forms);

    bool set_form_caption(const QString &form, const QString &text) override;
    bool set_control_caption(const QString &form, const QString &control, const QString &text) override;
    bool set_radio_group(const QString &form, const QString &control, const QStringList &texts) override;
    bool set_items(const QString &form, const QString &control, const QStringList &texts) override;

private:
    QWidget *find_form(const QString &name) const;
    QObject *find_control(const QString &form, const QString &name) const;
    bool built_later(const QString &form_name) const;
    bool control_built_later(const QString &form_name, const QString &control) const;

    QList<QWidget *> forms_;
    bool all_windows_;
};

// The lines of a window built after the language file was loaded, or, given
// `parts`, only those of the controls inside them (built later than the
// window): they take effect now. Every other line took effect (or was
// reported) when the file was loaded, and counts as applied.
class LateLanguageTarget : public LanguageTarget {
public:
    explicit LateLanguageTarget(QWidget *window, const QList<QWidget *> &parts = {});

    bool set_form_caption(const QString &form, const QString &text) override;
    bool set_control_caption(const QString &form, const QString &control, const QString &text) override;
    bool set_radio_group(const QString &form, const QString &control, const QStringList &texts) override;
    bool set_items(const QString &form, const QString &control, const QStringList &texts) override;

private:
    bool mine(const QString &form) const;
    bool mine(const QString &form, const QString &control) const;

    QWidget *window_;
    WidgetLanguageTarget target_;
    bool whole_window_;
    QSet<QString> part_controls_; // lower case
};

// The caption lines of master.lan for `forms`, in the given order: an F line
// per form (except the main window, whose name begins with "Form1"), then one
// line per named label (L), button (B), group box (G), menu item (M), tab
// page (T), radio group (R) and combo box (C), in the order the form holds
// them. Names beginning with "x" or "lu_" are left out, and so are Qt's own
// parts of composite widgets.
QList<MasterLanguageEntry> master_language_entries(const QList<QWidget *> &forms);
