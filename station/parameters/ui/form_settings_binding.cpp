// The settings dialog's binding tables at work: show, store and the check
// of the number entries, one loop each over a page's rows.
#include "parameters/ui/form_settings_binding.h"

#include "core/ui/radio_group.h"
#include "parameters/settings_lists.h"
#include "parameters/ui/form_settings.h"
#include "parameters/ui/form_settings_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace {

using Kind = SettingsBinding::Kind;
using S = StationSettings;

// The integer a row holds: a plain field or a Q-DAS characteristic flag.
int &number_field(S &s, const SettingsBinding &b)
{
    if (const auto *field = std::get_if<int S::*>(&b.field))
        return s.**field;
    if (const auto *flag = std::get_if<QsFlag>(&b.field))
        return s.qs_config.*flag->flag;
    qFatal("settings dialog: %s is bound to no number", b.control);
}

bool checked_in(S &s, const SettingsBinding &b)
{
    if (const auto *field = std::get_if<bool S::*>(&b.field))
        return s.**field;
    const int flag = number_field(s, b);
    return b.kind == Kind::check_not_zero ? flag != 0 : flag > 0;
}

void store_checked(S &s, const SettingsBinding &b, bool checked)
{
    if (const auto *field = std::get_if<bool S::*>(&b.field))
        s.**field = checked;
    else
        number_field(s, b) = checked ? 1 : 0;
}

int item_in(S &s, const SettingsBinding &b)
{
    if (const auto *field = std::get_if<ConnectType S::*>(&b.field))
        return int(s.**field);
    return number_field(s, b);
}

void store_item(S &s, const SettingsBinding &b, int item)
{
    // The first item is USB; any other is LAN, as the file reads.
    if (const auto *field = std::get_if<ConnectType S::*>(&b.field))
        s.**field = item == 0 ? ConnectType::usb : ConnectType::lan;
    else
        number_field(s, b) = item;
}

// Marks the item that stands for a kept value none of the list's items is.
constexpr int not_present_role = Qt::UserRole + 1;

// A combo box offers a value none of its items stands for as an item of its
// own, marked "(not present)" and shown as `value_text`, so that OK without a
// change keeps it; a radio group shows its last item for a value beyond it.
void select_item(QWidget *control, int item, const QString &value_text)
{
    if (auto *box = qobject_cast<QComboBox *>(control)) {
        for (int i = box->count() - 1; i >= 0; --i)
            if (box->itemData(i, not_present_role).toBool())
                box->removeItem(i);
        if (item >= 0 && item < box->count()) {
            box->setCurrentIndex(item);
            return;
        }
        box->addItem(not_present_item(value_text));
        box->setItemData(box->count() - 1, true, not_present_role);
        box->setCurrentIndex(box->count() - 1);
    } else if (auto *group = qobject_cast<RadioGroup *>(control)) {
        group->set_item_index(item < 0 ? -1 : std::min(item, group->item_count() - 1));
    }
}

bool not_present_selected(const QWidget *control)
{
    const auto *box = qobject_cast<const QComboBox *>(control);
    return box && box->currentIndex() >= 0 && box->currentData(not_present_role).toBool();
}

int selected_item(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QComboBox *>(control))
        return box->currentIndex();
    return qobject_cast<const RadioGroup *>(control)->item_index();
}

void set_mask_checks(QListWidget *box, int mask)
{
    const QSignalBlocker quiet(box);
    for (int n = 0; n < box->count() && n < 32; ++n)
        box->item(n)->setCheckState((uint32_t(mask) >> n) & 1u ? Qt::Checked : Qt::Unchecked);
}

} // namespace

template <typename Control> Control *Tform_settings::bound(const SettingsBinding &b) const
{
    auto *control = findChild<Control *>(QString::fromLatin1(b.control));
    if (!control)
        qFatal("settings dialog: no control %s of the bound kind", b.control);
    return control;
}

void Tform_settings::show_bindings(SettingsBindings table)
{
    StationSettings &s = settings();
    for (const SettingsBinding &b : table) {
        QWidget *control = bound<QWidget>(b);
        switch (b.kind) {
        case Kind::check:
        case Kind::check_not_zero:
            bound<QCheckBox>(b)->setChecked(checked_in(s, b));
            break;
        case Kind::text:
        case Kind::trimmed_text:
            bound<QLineEdit>(b)->setText(s.*std::get<QString S::*>(b.field));
            break;
        case Kind::number:
            bound<QLineEdit>(b)->setText(QString::number(number_field(s, b)));
            break;
        case Kind::item_index:
            select_item(control, item_in(s, b), QString::number(item_in(s, b)));
            break;
        case Kind::port_item:
            select_item(bound<QComboBox>(b), number_field(s, b) - 1,
                        QStringLiteral("COM") + QString::number(number_field(s, b)));
            break;
        case Kind::mask:
            set_mask_checks(bound<QListWidget>(b), number_field(s, b));
            break;
        }
        remember(control, state_of(control));
    }
}

void Tform_settings::store_bindings(SettingsBindings table)
{
    StationSettings &s = settings();
    for (const SettingsBinding &b : table) {
        QWidget *control = bound<QWidget>(b);
        if (!changed(control, state_of(control)) || not_present_selected(control))
            continue;
        switch (b.kind) {
        case Kind::check:
        case Kind::check_not_zero:
            store_checked(s, b, bound<QCheckBox>(b)->isChecked());
            break;
        case Kind::text:
            s.*std::get<QString S::*>(b.field) = bound<QLineEdit>(b)->text();
            break;
        case Kind::trimmed_text:
            s.*std::get<QString S::*>(b.field) = bound<QLineEdit>(b)->text().trimmed();
            break;
        case Kind::number:
            // The entries were checked before anything was stored.
            if (const std::optional<int> value = strict_whole_number(bound<QLineEdit>(b)->text()))
                number_field(s, b) = *value;
            break;
        case Kind::item_index:
            store_item(s, b, selected_item(control));
            break;
        case Kind::port_item:
            number_field(s, b) = bound<QComboBox>(b)->currentIndex() + 1;
            break;
        case Kind::mask:
            number_field(s, b) = mask_from_checks(number_field(s, b), settings_widgets::check_states(bound<QListWidget>(b)));
            break;
        }
    }
}

std::optional<Tform_settings::EntryFailure> Tform_settings::bad_entry_in(SettingsBindings table) const
{
    for (const SettingsBinding &b : table) {
        if (b.kind != Kind::number)
            continue;
        // A greyed-out entry does not count (the Ivrel UDP port with USB
        // chosen): the operator could not mend it.
        QLineEdit *entry = bound<QLineEdit>(b);
        if (!entry->isEnabled())
            continue;
        if (std::optional<EntryFailure> failure = bad_whole_number(
                entry, QString::fromLatin1(b.entry_name), find_setting_key(std::get<int S::*>(b.field))))
            return failure;
    }
    return std::nullopt;
}

std::optional<Tform_settings::EntryFailure> Tform_settings::bad_whole_number(QLineEdit *control, const QString &name,
                                                                             const SettingKey *key)
{
    const std::optional<int> value = strict_whole_number(control->text());
    if (!value)
        return EntryFailure{control, QStringLiteral("%1: \"%2\" is not a whole number.").arg(name, control->text())};
    // The range is the one reading the settings file keeps.
    if (key && !setting_value_problem(*key, *value).isEmpty())
        return EntryFailure{control, QStringLiteral("%1: %2 is outside %3 to %4.")
                                         .arg(name)
                                         .arg(*value)
                                         .arg(key->min)
                                         .arg(key->max)};
    return std::nullopt;
}
