/*
 * Keeps the station's settings fields and the dialog's controls in step through tables that pair a
 * control name with a field, plus hand-written steps for controls a table can't describe. Opening
 * the dialog runs FormShow, which fills the item lists, copies the fields into the controls and
 * records in shown_ what the hand-written steps displayed. The click handlers in between change
 * only what is enabled. OK runs Button1Click, which checks the entries, stores the tables, and
 * then stores the special controls, most of them only if their state differs from the recorded
 * one. The lists must be filled before the tables are shown, because a choice can be selected only
 * among items that exist.
 */
#include "parameters/ui/form_settings.h"

#include "core/peripherals/midi_input.h"
#include "core/texts/language_locations.h"
#include "core/texts/message_texts.h"
#include "core/ui/message_box.h"
#include "core/ui/page_list.h"
#include "core/ui/radio_group.h"
#include "core/settings/access_codes.h"
#include "parameters/device_listing.h"
#include "parameters/settings_lists.h"
#include "parameters/ui/form_settings_widgets.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These two texts are the stored values themselves. The box is ticked on an exact match with the
// first one; any other stored text shows as unticked and stays stored until the box is changed.
constexpr const char *time_in_file_names = "YYYY-MM-DD_HH-NN-SS";
constexpr const char *date_in_file_names = "YYYY-MM-DD";
// List text, item data and stored value in one. With a different text here, a choice already
// stored under the old one would be taken for the name of a MIDI device.
constexpr const char *joystick_footswitch = "vq-RxKSW";
// How many items can be ticked in CheckListBox1 before its unticked ones are disabled; the next
// constant does the same for CheckListBox2.
constexpr int main_window_item_limit = 5;
constexpr int values_window_item_limit = 9;
// The results grid's last two columns (time stamp, validity) are not offered.
constexpr int hidden_grid_columns = 2;

using S = StationSettings;
using Q = qs_config_t;
using K = SettingsBinding::Kind;

// ---- the pages' binding tables ----

const SettingsBinding connection_bindings[] = {
    {"rg_connection", &S::connect_type, K::item_index},
};
// The LAN entries count only with "Ethernet" selected: with USB they are
// neither checked nor stored.
const SettingsBinding lan_bindings[] = {
    {"ed_ip1", &S::ip1, K::number, "LAN IP address, first number"},
    {"ed_ip2", &S::ip2, K::number, "LAN IP address, second number"},
    {"ed_ip3", &S::ip3, K::number, "LAN IP address, third number"},
    {"ed_ip4", &S::ip4, K::number, "LAN IP address, fourth number"},
    {"ed_port", &S::port, K::number, "LAN port"},
    {"cb_graph", &S::connect_lan_graph, K::check},
    {"ed_graph_port", &S::connect_graph_port, K::number, "LAN Graph Server port"},
    {"cb_results", &S::connect_lan_results, K::check},
    {"ed_results_port", &S::connect_results_port, K::number, "LAN Results Server port"},
};

// The language list is missing here because it stores the item's text and its items come from the
// language files found at showing; show_language_list and store_language_choice handle it.
const SettingsBinding program_bindings[] = {
    {"lb_save_results", &S::auto_save_results_path, K::text},
    {"cb_save_results", &S::auto_save_results, K::check},
    {"cb_create_pdf", &S::pdf_create, K::check},
    {"cb_ask_pdf", &S::pdf_ask, K::check},
    {"cb_ask_excel", &S::excel_ask, K::check},
    {"cb_start_result_with_scancode", &S::start_result_with_scancode, K::check},
    {"lb_save_graph", &S::auto_save_graph_path, K::text},
    {"cb_save_graph", &S::auto_save_graph, K::check},
    {"cb_start_graph_with_scancode", &S::start_graph_with_scancode, K::check},
    {"cb_auto_connect", &S::auto_connect, K::check},
    {"cb_auto_graph", &S::auto_graph, K::check},
    {"cb_auto_results", &S::auto_results, K::check},
    {"cb_digital_in", &S::transmit_digital_in, K::check},
    {"cb_enable_delete", &S::enable_delete, K::check},
    {"cb_enable_invalidate", &S::enable_invalidate, K::check},
    {"cb_export_invalidate", &S::export_invalidate, K::check},
    {"cb_sound_ok", &S::play_ok_sound, K::check},
    {"lb_sound_ok", &S::play_ok_file, K::text},
    {"cb_sound_not_ok", &S::play_not_ok_sound, K::check},
    {"lb_sound_not_ok", &S::play_not_ok_file, K::text},
    {"cb_sound_min", &S::play_min_sound, K::check},
    {"lb_sound_min", &S::play_min_file, K::text},
    {"cb_sound_max", &S::play_max_sound, K::check},
    {"lb_sound_max", &S::play_max_file, K::text},
    {"lb_dataexchange_path", &S::dataexchange_path, K::text},
};

// cb_footswitch is not in this table: its field holds a device name rather than an item number, so
// it has show and store steps of its own.
const SettingsBinding footswitch_bindings[] = {
    {"cb_foot_mode", &S::footswitch_mode, K::item_index},
    {"cb_kb_output", &S::footswitch_kb_item, K::item_index},
    {"cb_kb_decimal", &S::footswitch_kb_decimal, K::item_index},
};

// CheckListBox5 is left out because its field is an array with one flag per grid column, not a
// mask; show_results_table_list and store_results_table_list copy it.
const SettingsBinding visible_results_bindings[] = {
    {"CheckListBox1", &S::visible_values_main, K::mask},
    {"CheckListBox2", &S::visible_values_values, K::mask},
    {"CheckListBox3", &S::visible_torque_units, K::mask},
    {"CheckListBox4", &S::visible_force_units, K::mask},
    {"cb_disable_set", &S::disable_set_button, K::check_not_zero},
};

// cb_barcode_comport and cb_export_cycles get their items in fill_item_lists, so this table must
// not be shown before that has run.
const SettingsBinding barcode_bindings[] = {
    {"cb_barcode", &S::barcode_enable, K::check},
    {"cb_barcode_comport", &S::barcode_port, K::port_item},
    {"ed_barcode_prefix", &S::barcode_prefix, K::text},
    {"lb_parameter_path", &S::bc_parameter_path, K::text},
    {"cb_bc_parameter", &S::bc_parameter, K::check},
    {"lb_template_path", &S::bc_template_path, K::text},
    {"cb_bc_template", &S::bc_template, K::check},
    {"lb_excel_path", &S::bc_excel_path, K::text},
    {"cb_bc_excel", &S::bc_excel, K::check},
    {"cb_long_term", &S::use_cpk, K::check},
    {"rg_tab_after_scan", &S::tab_after_scan, K::item_index},
    {"cb_Force_toolno", &S::force_scan_toolno, K::check},
    {"cb_force_batch", &S::force_scan_batch, K::check},
    {"cb_force_toolname", &S::force_scan_toolname, K::check},
    {"cb_force_comment", &S::force_scan_comment, K::check},
    {"cb_export_cycles", &S::export_cycles, K::item_index},
    {"cb_fix_template", &S::fix_template, K::check},
    {"lb_export_template", &S::export_template, K::text},
    {"cb_auto_export_graph", &S::auto_export_graph, K::check},
    {"cb_fix_template_graph", &S::fix_template_graph, K::check},
    {"lb_export_template_graph", &S::export_template_graph, K::text},
};

const SettingsBinding merival_bindings[] = {
    {"rg_extern_force", &S::extern_unit_f_selected, K::item_index},
    {"rg_extern_torque", &S::extern_unit_t_selected, K::item_index},
};

// The entries wrapped in QsFlag point to members of qs_config_t, the others to members of
// StationSettings.
const SettingsBinding qs_bindings[] = {
    {"lb_qspath", &S::qs_path, K::text},
    {"cb_qscomment", &S::qs_comment, K::check_not_zero},
    {"rg_qsformat", &S::qs_format, K::item_index},
    {"cb_max_torque", QsFlag{&Q::max_torque}, K::check},
    {"cb_min_torque", QsFlag{&Q::min_torque}, K::check},
    {"cb_avg_torque", QsFlag{&Q::avg_torque}, K::check},
    {"cb_angle", QsFlag{&Q::angle}, K::check},
    {"cb_max_speed", QsFlag{&Q::max_speed}, K::check},
    {"cb_min_speed", QsFlag{&Q::min_speed}, K::check},
    {"cb_avg_speed", QsFlag{&Q::avg_speed}, K::check},
    {"cb_max_power", QsFlag{&Q::max_power}, K::check},
    {"cb_min_power", QsFlag{&Q::min_power}, K::check},
    {"cb_avg_power", QsFlag{&Q::avg_power}, K::check},
    {"cb_max_ext", QsFlag{&Q::max_ext}, K::check},
    {"cb_min_ext", QsFlag{&Q::min_ext}, K::check},
    {"cb_avg_ext", QsFlag{&Q::avg_ext}, K::check},
    {"cb_ang_f_trig", QsFlag{&Q::ang_f_trig}, K::check},
};

const SettingsBinding parameter_file_bindings[] = {
    {"cb_read_partno", &S::config_read_partno, K::check},
    {"cb_read_partname", &S::config_read_partname, K::check},
    {"cb_read_batch", &S::config_read_batch, K::check},
    {"cb_read_comment", &S::config_read_comment, K::check},
    {"cb_clear_results", &S::config_clear_values, K::check},
};

// The password entry is a step of its own (store_password): the field
// keeps only a hash of it.
const SettingsBinding security_bindings[] = {
    {"cb_param_password", &S::enable_param_password, K::check},
    {"cb_set_password", &S::enable_set_password, K::check},
};

const SettingsBinding external_angle_bindings[] = {
    {"cb_angle_comport", &S::angle_port, K::port_item},
    {"cb_external_angle", &S::external_angle, K::check},
};

// The password is held in the clear here; the settings file keeps it
// scrambled (its key's form).
const SettingsBinding database_bindings[] = {
    {"cb_results_database", &S::results_database, K::check},
    {"cb_results_database_type", &S::results_database_type, K::item_index},
    {"ed_results_database_server", &S::results_database_server, K::text},
    {"ed_results_database_port", &S::results_database_port, K::number, "Database TCP port"},
    {"ed_results_database_name", &S::results_database_name, K::text},
    {"ed_results_database_user", &S::results_database_username, K::text},
    {"ed_results_database_password", &S::results_database_password, K::text},
};

// This table is among the page bindings, so the UDP port goes through the check on OK whichever
// Ivrel connection is selected, unlike the LAN entries, which depend on the Ethernet choice.
const SettingsBinding ivrel_bindings[] = {
    {"cb_ivrel", &S::ivrel, K::check},
    {"cb_ivrel_type", &S::ivrel_type, K::item_index},
    {"cb_ivrel_wait", &S::ivrel_wait, K::item_index},
    {"rg_ivrel_connection", &S::ivrel_connection, K::item_index},
    {"cb_ivrel_port", &S::ivrel_port, K::port_item},
    {"ed_ivrel_in_port", &S::ivrel_in_port, K::number, "Ivrel Mode UDP port"},
};

// Every page's table, in page order: OK refuses the first bad entry in this
// order.
const SettingsBindings page_bindings[] = {
    connection_bindings,    program_bindings,        footswitch_bindings, visible_results_bindings,
    barcode_bindings,       merival_bindings,        qs_bindings,         parameter_file_bindings,
    security_bindings,      external_angle_bindings, database_bindings,   ivrel_bindings,
};

} // namespace

// Holds references to the settings and the device listing and a plain pointer to the grid model,
// so all three must outlive the dialog. Only the widgets are made here; the values come with the
// first showing.
Tform_settings::Tform_settings(StationSettings &settings, DeviceListing &usb_listing,
                               const QAbstractItemModel *results_grid, QWidget *parent)
    : StationDialog(QStringLiteral("form_settings"), NoTitleButtons | CentreOnMain, parent), settings_(settings),
      usb_listing_(usb_listing), results_grid_(results_grid)
{
    setWindowTitle(QStringLiteral("Settings"));
    // A probe of its own: the foot switch's MIDI input may be open, and
    // listing the devices must not disturb it.
    list_midi_devices = [] {
        MidiInput probe;
        return probe.device_names();
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // Must come before the page list and the layout below: AdvPageControl1 is null until the pages
    // are built.
    build_pages();
    // Twelve pages do not fit one row of tabs on a small screen: a list
    // beside the pages keeps each one a click away.
    auto *pages_row = new QHBoxLayout;
    auto *page_list = new PageList(AdvPageControl1, this);
    page_list->setObjectName(QStringLiteral("lst_settings_pages"));
    pages_row->addWidget(page_list);
    // The stretch factor of 1 gives the spare width to the pages, while the list beside them has
    // none.
    pages_row->addWidget(AdvPageControl1, 1);
    layout->addLayout(pages_row, 1);
    const OkCancel ok_cancel = add_ok_cancel_buttons(layout);
    Button1 = ok_cancel.ok;
    Button2 = ok_cancel.cancel;
    connect(Button1, &QPushButton::clicked, this, &Tform_settings::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tform_settings::Button2Click);
    // Runs after the pages and both buttons exist, so the widgets it may connect are no longer
    // null.
    connect_actions();
    // Fits a 1024 x 600 screen with the window frame and a panel.
    resize(1000, 540);
}

Tform_settings::~Tform_settings() = default;

void Tform_settings::showEvent(QShowEvent *e)
{
    // Filled once per opening: restoring the minimised dialog shows it again
    // (a spontaneous show) and must not put back what the operator changed.
    if (!e->spontaneous())
        FormShow();
    StationDialog::showEvent(e);
}

// A const method can hand out changeable fields because settings_ is a reference, and the
// constness of the dialog does not reach what it refers to.
StationSettings &Tform_settings::settings() const { return settings_; }

// Refills the whole dialog from the settings, dropping whatever the controls held. The order
// matters: devices are listed, then the item lists built from them, then the tables shown, and
// last the steps that read the controls the tables have set.
void Tform_settings::FormShow()
{
    // Drops the states of the previous showing, so that OK never compares a control with what it
    // displayed at an earlier opening.
    shown_.clear();
    AdvPageControl1->setCurrentIndex(0);
    // Lists the devices anew: the COM port lists name what it finds.
    show_usb_list();
    fill_item_lists();
    for (SettingsBindings page : page_bindings)
        show_bindings(page);
    // The LAN entries are shown with USB selected too, so an operator who switches to Ethernet
    // starts from the stored addresses and ports.
    show_bindings(lan_bindings);
    // Reads the radio group that the connection table has just set, so it can't move above the
    // loop.
    rg_connectionClick();
    show_language_list();
    show_footswitch_list();
    // Applies the tick limits to the stored masks, which the visible results table has already put
    // into both lists.
    CheckListBox1Click(CheckListBox1);
    CheckListBox1Click(CheckListBox2);
    show_results_table_list();
    show_time_format();
    enable_barcode_controls();
    show_password();
    rg_ivrel_connectionClick();
}

// ---- show steps ----

void Tform_settings::show_results_table_list()
{
    CheckListBox5->clear();
    // With a grid of 12 columns the items stand for columns 0 to 9. Without a model, or with two
    // columns or fewer, the loop does not run and the list stays empty.
    const int columns = results_grid_ ? results_grid_->columnCount() - hidden_grid_columns : 0;
    for (int n = 0; n < columns; ++n) {
        // Passing the list as parent appends the item and makes the list its owner, so clear()
        // deletes it at the next showing.
        auto *item =
            new QListWidgetItem(results_grid_->headerData(n, Qt::Horizontal, Qt::DisplayRole).toString(), CheckListBox5);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Item n belongs to results_visible[n]. The bound is tested first, so a column past the
        // end of the array shows as unticked instead of being read.
        const bool visible = n < RESULTS_VISIBLE_COUNT && settings().results_visible[size_t(n)];
        item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    }
    remember(CheckListBox5, state_of(CheckListBox5));
}

// The lists the tables choose in that are made when the dialog shows.
void Tform_settings::fill_item_lists()
{
    // Each list is emptied before it is filled, since this runs at every opening and the items
    // would otherwise pile up.
    cb_export_cycles->clear();
    cb_export_cycles->addItems(export_cycle_items());
    cb_barcode_comport->clear();
    cb_barcode_comport->addItems(com_port_items(usb_listing_, false));
    cb_angle_comport->clear();
    cb_angle_comport->addItems(com_port_items(usb_listing_, false));
    cb_ivrel_port->clear();
    cb_ivrel_port->addItems(com_port_items(usb_listing_, true));
    cb_ivrel_wait->clear();
    cb_ivrel_wait->addItems(ivrel_wait_items(QLocale()));
}

// Item 0 is "*", and the listing counts its devices from 1, so item i stands for device i. With no
// stored serial number among the devices, item 0 stays selected.
void Tform_settings::show_usb_list()
{
    DeviceListing &listing = usb_listing_;
    if (listing.running_wine)
        listing.enumerate_usb_devices_wine();
    else
        listing.enumerate_usb_devices();
    const QString &stored = settings().connect_usb_serial;
    xcombobox_usb->clear();
    xcombobox_usb->addItem(QStringLiteral("*"), QStringLiteral("*"));
    int selected = 0;
    for (int i = 1; i <= listing.usb_count; ++i) {
        const QString serial = listing.running_wine ? QString() : listing.usb_serial[size_t(i)];
        xcombobox_usb->addItem(usb_list_item(listing, i), serial);
        if (listing.usb_serial[size_t(i)] == stored)
            selected = i;
    }
    // A stored device that is not attached gets an item of its own at the end, so the choice
    // remains visible. With two devices found, items 0 to 2 are taken and the absent one becomes
    // item 3.
    if (selected == 0 && !stored.isEmpty() && stored != QStringLiteral("*")) {
        xcombobox_usb->addItem(not_present_item(stored), stored);
        selected = xcombobox_usb->count() - 1;
    }
    xcombobox_usb->setCurrentIndex(selected);
    remember(xcombobox_usb, state_of(xcombobox_usb));
}

void Tform_settings::show_language_list()
{
    xcb_language->clear();
    // The upper-case form is used for the search alone; the field keeps its own spelling as long
    // as the choice is left alone.
    const QString wanted = settings().program_language.toUpper();
    xcb_language->addItems(language_items(language_file_folders()));
    // The flags ask for the whole text in matching case. If nothing matches, findText returns -1
    // and no item is selected; that -1 is then remembered, so an untouched list does not erase the
    // stored language.
    xcb_language->setCurrentIndex(xcb_language->findText(wanted, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    remember(xcb_language, state_of(xcb_language));
}

// The box stands for one of two date and time formats of the file names.
void Tform_settings::show_time_format()
{
    cb_time_format->setChecked(settings().date_time_format == QLatin1String(time_in_file_names));
    remember(cb_time_format, state_of(cb_time_format));
}

// The entry starts empty: the stored password is a hash, and shown as dots
// it would be taken for the password and hashed again once edited.
void Tform_settings::show_password()
{
    // Neither password control is remembered: store_password decides by the tick and the typed
    // text, not by a comparison with what was shown.
    cb_clear_password->setChecked(false);
    ed_password->clear();
}

void Tform_settings::enable_barcode_controls()
{
    // The search goes through all levels below the group box, so controls inside nested containers
    // are enabled as well, whereas disable_childs touches direct children only.
    for (QWidget *control : gb_barcode->findChildren<QWidget *>())
        control->setEnabled(true);
}

// A stored foot switch that is neither none nor the joystick names a MIDI
// device: whether it is attached shows only from a listing, made once and
// kept. Otherwise the devices are listed when the operator opens the list.
void Tform_settings::show_footswitch_list()
{
    const QString &stored = settings().footswitch;
    const bool names_midi_device =
        !(stored == QLatin1String("-") || stored == QLatin1String(joystick_footswitch) || stored.isEmpty());
    // The optional tells "never listed" from "listed, nothing found": an empty result is kept as
    // well and does not cause a new listing at the next opening. An unset list_midi_devices counts
    // as no devices.
    if (names_midi_device && !midi_devices_)
        midi_devices_ = list_midi_devices ? list_midi_devices() : QStringList();
    fill_footswitch_list(stored);
    // fill_footswitch_list selects "-" for an empty choice. Taking the selection away keeps
    // "nothing stored" apart from a stored "-".
    if (stored.isEmpty())
        cb_footswitch->setCurrentIndex(-1);
    remember(cb_footswitch, state_of(cb_footswitch));
}

// The operator opens the list: the devices attached now, the choice kept.
void Tform_settings::relist_footswitches()
{
    midi_devices_ = list_midi_devices ? list_midi_devices() : QStringList();
    // The choice is carried over by its stored name, because the same index may stand for another
    // device once the list has been rebuilt.
    const int i = cb_footswitch->currentIndex();
    const QString choice = i < 0 ? QString() : cb_footswitch->itemData(i).toString();
    fill_footswitch_list(choice);
    if (i < 0)
        cb_footswitch->setCurrentIndex(-1);
}

// Builds the list as "-", the devices, a chosen device that is absent, then the joystick. With
// devices A and B and the choice C, C is item 3 and selected, and the joystick is item 4. An empty
// choice selects "-"; callers that mean "no selection" set -1 afterwards.
void Tform_settings::fill_footswitch_list(const QString &choice)
{
    cb_footswitch->clear();
    cb_footswitch->addItem(QStringLiteral("-"), QStringLiteral("-"));
    int selected = 0;
    bool known = choice == QLatin1String("-") || choice == QLatin1String(joystick_footswitch) || choice.isEmpty();
    // Before the first listing there are no device items; value_or supplies an empty list instead
    // of reading an unset optional.
    for (const QString &name : midi_devices_.value_or(QStringList())) {
        cb_footswitch->addItem(name, name);
        if (name == choice) {
            selected = cb_footswitch->count() - 1;
            known = true;
        }
    }
    // Without this item, a device that is unplugged at the moment would be shown as "-" and its
    // name lost from the list.
    if (!known) {
        cb_footswitch->addItem(not_present_item(choice), choice);
        selected = cb_footswitch->count() - 1;
    }
    cb_footswitch->addItem(QString::fromLatin1(joystick_footswitch), QString::fromLatin1(joystick_footswitch));
    if (choice == QLatin1String(joystick_footswitch))
        selected = cb_footswitch->count() - 1;
    cb_footswitch->setCurrentIndex(selected);
}

// ---- OK ----

void Tform_settings::Button1Click()
{
    // Every entry is checked before any field changes: a refused entry
    // leaves every setting as it was.
    if (const std::optional<EntryFailure> failure = first_bad_entry()) {
        refuse_entry(*failure);
        return;
    }
    for (SettingsBindings page : page_bindings)
        store_bindings(page);
    // Asks the radio group, as first_bad_entry does, so the LAN entries are stored under the same
    // condition under which they were checked.
    if (ethernet_selected())
        store_bindings(lan_bindings);
    store_usb_choice();
    store_language_choice();
    store_footswitch_choice();
    store_results_table_list();
    store_time_format();
    store_password();
    // The station loads the chosen language and writes the settings file
    // now, not only at close: what OK took survives a crash.
    emit settings_stored();
    accept();
}

// Returns the first refused entry, or nullopt if all pass. The LAN table goes first and only with
// Ethernet selected; the remaining tables follow in page order, and the search stops at the first
// failure.
std::optional<Tform_settings::EntryFailure> Tform_settings::first_bad_entry() const
{
    if (ethernet_selected()) {
        if (std::optional<EntryFailure> failure = bad_entry_in(lan_bindings))
            return failure;
    }
    for (SettingsBindings page : page_bindings) {
        if (std::optional<EntryFailure> failure = bad_entry_in(page))
            return failure;
    }
    return std::nullopt;
}

void Tform_settings::refuse_entry(const EntryFailure &failure)
{
    // Finds the page that contains the control and brings it to the front, so the refused entry is
    // in view before it gets the focus.
    for (int i = 0; i < AdvPageControl1->count(); ++i) {
        if (AdvPageControl1->widget(i)->isAncestorOf(failure.control))
            AdvPageControl1->setCurrentIndex(i);
    }
    failure.control->setFocus(Qt::OtherFocusReason);
    // Selects the whole text, so that typing replaces the refused entry. Controls other than line
    // edits just receive the focus.
    if (auto *edit = qobject_cast<QLineEdit *>(failure.control))
        edit->selectAll();
    // The table's message leads, in the operator's language; the detail
    // names the entry.
    show_message(Messages[10] + QLatin1Char('\n') + failure.text);
}

void Tform_settings::store_time_format()
{
    // Writes one of the two formats only after the box was toggled; otherwise a stored text that
    // is neither of them would be overwritten by an OK that changed nothing here.
    if (changed(cb_time_format, state_of(cb_time_format)))
        settings().date_time_format =
            QString::fromLatin1(cb_time_format->isChecked() ? time_in_file_names : date_in_file_names);
}

// Item 0 is USB and item 1 Ethernet. No selection gives -1, which counts as not Ethernet.
bool Tform_settings::ethernet_selected() const { return rg_connection->item_index() == 1; }

// A typed password is kept as a salted hash, in the settings and in their
// file, as the access check expects it. Nothing typed keeps the stored one;
// only the remove box takes it away.
void Tform_settings::store_password()
{
    // The remove box wins: with it ticked, a password typed at the same time is ignored.
    if (cb_clear_password->isChecked()) {
        settings().param_password.clear();
        return;
    }
    // Spaces at both ends are dropped before hashing, so "  ab " is stored as the hash of "ab",
    // and an entry of spaces alone counts as nothing typed.
    const QString typed = ed_password->text().trimmed();
    if (!typed.isEmpty())
        settings().param_password = hash_access_code(typed);
}

void Tform_settings::store_usb_choice()
{
    if (changed(xcombobox_usb, state_of(xcombobox_usb))) {
        const int i = xcombobox_usb->currentIndex();
        // Item 0 and no selection both store "*"; from item 1 on, the item's data is stored rather
        // than its displayed text.
        settings().connect_usb_serial = i <= 0 ? QStringLiteral("*") : xcombobox_usb->itemData(i).toString();
    }
}

void Tform_settings::store_language_choice()
{
    // No selection is stored as an empty name, but only if the list had a selection when it was
    // shown.
    if (changed(xcb_language, state_of(xcb_language)))
        settings().program_language = xcb_language->currentIndex() < 0 ? QString() : xcb_language->currentText();
}

void Tform_settings::store_results_table_list()
{
    if (changed(CheckListBox5, state_of(CheckListBox5))) {
        const QList<bool> checked = settings_widgets::check_states(CheckListBox5);
        // Stops at the shorter of list and array. Flags of columns that the grid does not have are
        // left as they were.
        for (qsizetype n = 0; n < checked.size() && n < RESULTS_VISIBLE_COUNT; ++n)
            settings().results_visible[size_t(n)] = checked[n];
    }
}

void Tform_settings::store_footswitch_choice()
{
    if (changed(cb_footswitch, state_of(cb_footswitch))) {
        const int i = cb_footswitch->currentIndex();
        // Mirrors the showing: no selection stands for an empty field, while "-" is stored as that
        // text.
        settings().footswitch = i < 0 ? QString() : cb_footswitch->itemData(i).toString();
    }
}

// There is nothing to undo, because the show steps and the enabling handlers write to controls
// only and the fields are first written in Button1Click.
void Tform_settings::Button2Click() { reject(); }

// ---- enabling ----

void Tform_settings::CheckListBox1Click(QListWidget *box)
{
    // Once the limit is reached, unticked items are disabled and ticked ones stay usable. In
    // CheckListBox1, four ticks leave all items enabled, the fifth disables the rest, and removing
    // one enables them again. A stored mask with more ticks than the limit is shown as it is, and
    // its ticks can still be taken away.
    const int limit = box == CheckListBox1 ? main_window_item_limit : values_window_item_limit;
    int checked = 0;
    for (int i = 0; i < box->count(); ++i)
        checked += box->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // Changing an item's flags makes the list emit itemChanged; with its signals blocked, this
    // method's own changes can't set off a handler of that signal.
    const QSignalBlocker quiet(box);
    for (int i = 0; i < box->count(); ++i) {
        QListWidgetItem *item = box->item(i);
        const bool enabled = checked < limit || item->checkState() == Qt::Checked;
        item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
    box->viewport()->update();
}

void Tform_settings::rg_connectionClick()
{
    const int selected = rg_connection->item_index();
    // With nothing selected the groups keep the state they have.
    if (selected < 0)
        return;
    gb_usb->setEnabled(selected == 0);
    gb_lan->setEnabled(selected == 1);
    gb_graph->setEnabled(selected == 1);
    gb_results->setEnabled(selected == 1);
    // The groups are switched first, because disable_childs copies each group's present state to
    // its children.
    for (QGroupBox *group : {gb_usb, gb_lan, gb_graph, gb_results})
        disable_childs(group);
}

void Tform_settings::rg_ivrel_connectionClick()
{
    const int selected = rg_ivrel_connection->item_index();
    // Without a valid selection both groups keep their state, but the calls below still bring
    // colour and children into line with it.
    if (selected == 0 || selected == 1) {
        gb_ivrel_usb->setEnabled(selected == 0);
        gb_ivrel_ethernet->setEnabled(selected == 1);
    }
    disable_childs(gb_ivrel_usb);
    disable_childs(gb_ivrel_ethernet);
}

void Tform_settings::disable_childs(QGroupBox *group)
{
    const bool enabled = group->isEnabled();
    group->setStyleSheet(enabled ? QString() : QStringLiteral("QGroupBox { color: red; }"));
    // Qt keeps a child that was disabled by its own call disabled even when its parent is enabled
    // again. This therefore has to run after the group is switched on as well as after it is
    // switched off.
    for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

// ---- field <-> control helpers ----

QVariant Tform_settings::state_of(QObject *control)
{
    // Gives a control's present state in a form that can be compared: the tick, the item number,
    // the text, or one flag per list item. The showing and the OK step both use it, so the two
    // values compared have the same type.
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentIndex();
    if (auto *group = qobject_cast<RadioGroup *>(control))
        return group->item_index();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *list = qobject_cast<QListWidget *>(control)) {
        QVariantList states;
        for (bool checked : settings_widgets::check_states(list))
            states.append(checked);
        return states;
    }
    // Other kinds of control give an invalid QVariant. Two of these compare equal, so such a
    // control, once remembered, would never count as changed.
    return {};
}

void Tform_settings::remember(QObject *control, const QVariant &state) { shown_.insert(control, state); }

// Compares with the shown state, not with the steps in between: a box ticked and unticked again
// counts as unchanged. A control that was never remembered counts as changed, so its value is
// stored.
bool Tform_settings::changed(QObject *control, const QVariant &state) const
{
    const auto shown = shown_.constFind(control);
    return shown == shown_.constEnd() || *shown != state;
}

// message_box_ is a QPointer, which turns null when the box is deleted, and qobject_cast passes
// that null on instead of a dangling pointer.
QMessageBox *Tform_settings::message_box() const { return qobject_cast<QMessageBox *>(message_box_.data()); }

void Tform_settings::show_message(const QString &text)
{
    // Modal to the dialog: Enter answers the box, never the dialog behind it.
    message_box_ = open_message_box(this, text, "settings_message", Qt::WindowModal);
}
