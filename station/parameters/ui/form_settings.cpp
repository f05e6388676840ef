#include "parameters/ui/form_settings.h"

#include "core/peripherals/midi_input.h"
#include "core/texts/language_locations.h"
#include "core/texts/message_texts.h"
#include "core/ui/main_window.h"
#include "core/ui/message_box.h"
#include "core/ui/radio_group.h"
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
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr const char *time_in_file_names = "YYYY-MM-DD_HH-NN-SS";
constexpr const char *date_in_file_names = "YYYY-MM-DD";
constexpr const char *joystick_footswitch = "vq-RxKSW";
constexpr int main_window_item_limit = 5;
constexpr int values_window_item_limit = 9;
// The results grid's last two columns (time stamp, validity) are not offered.
constexpr int hidden_grid_columns = 2;

} // namespace

// A check box mirrored from an integer flag (checked when > 0, or when not 0
// where the flag says so), a Boolean, or a Q-DAS characteristic flag.
struct Tform_settings::CheckField {
    const char *name;
    int StationSettings::*flag = nullptr;
    bool StationSettings::*boolean = nullptr;
    int32_t qs_config_t::*characteristic = nullptr;
    bool checked_when_not_zero = false;
};

namespace {

using CheckField = Tform_settings::CheckField;

constexpr CheckField flag(const char *name, int StationSettings::*field) { return {name, field, nullptr, nullptr, false}; }
constexpr CheckField flag_not_zero(const char *name, int StationSettings::*field)
{
    return {name, field, nullptr, nullptr, true};
}
constexpr CheckField boolean(const char *name, bool StationSettings::*field) { return {name, nullptr, field, nullptr}; }
constexpr CheckField characteristic(const char *name, int32_t qs_config_t::*field)
{
    return {name, nullptr, nullptr, field};
}

using S = StationSettings;
using Q = qs_config_t;
const CheckField check_fields[] = {
    flag_not_zero("cb_qscomment", &S::qs_comment),
    characteristic("cb_max_torque", &Q::max_torque),
    characteristic("cb_min_torque", &Q::min_torque),
    characteristic("cb_avg_torque", &Q::avg_torque),
    characteristic("cb_angle", &Q::angle),
    characteristic("cb_max_speed", &Q::max_speed),
    characteristic("cb_min_speed", &Q::min_speed),
    characteristic("cb_avg_speed", &Q::avg_speed),
    characteristic("cb_max_power", &Q::max_power),
    characteristic("cb_min_power", &Q::min_power),
    characteristic("cb_avg_power", &Q::avg_power),
    characteristic("cb_max_ext", &Q::max_ext),
    characteristic("cb_min_ext", &Q::min_ext),
    characteristic("cb_avg_ext", &Q::avg_ext),
    characteristic("cb_ang_f_trig", &Q::ang_f_trig),
    flag("cb_read_partno", &S::config_read_partno),
    flag("cb_read_partname", &S::config_read_partname),
    flag("cb_read_batch", &S::config_read_batch),
    flag("cb_read_comment", &S::config_read_comment),
    flag("cb_clear_results", &S::config_clear_values),
    flag("cb_param_password", &S::enable_param_password),
    flag("cb_set_password", &S::enable_set_password),
    boolean("cb_external_angle", &S::external_angle),
    boolean("cb_results_database", &S::results_database),
    boolean("cb_ivrel", &S::ivrel),
};

const CheckField &check_field(const char *name)
{
    for (const CheckField &f : check_fields) {
        if (qstrcmp(f.name, name) == 0)
            return f;
    }
    qFatal("settings dialog: no check box %s", name);
}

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

const SettingsBinding footswitch_bindings[] = {
    {"cb_foot_mode", &S::footswitch_mode, K::item_index},
    {"cb_kb_output", &S::footswitch_kb_item, K::item_index},
    {"cb_kb_decimal", &S::footswitch_kb_decimal, K::item_index},
};

const SettingsBinding visible_results_bindings[] = {
    {"CheckListBox1", &S::visible_values_main, K::mask},
    {"CheckListBox2", &S::visible_values_values, K::mask},
    {"CheckListBox3", &S::visible_torque_units, K::mask},
    {"CheckListBox4", &S::visible_force_units, K::mask},
    {"cb_disable_set", &S::disable_set_button, K::check_not_zero},
};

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

// Every page's table, in page order.
const SettingsBindings page_bindings[] = {
    connection_bindings,
    program_bindings,
    footswitch_bindings,
    visible_results_bindings,
    barcode_bindings,
};

} // namespace

// An entry that OK converts strictly, the name the message gives it, and its
// settings key, whose range the entry must keep.
struct Tform_settings::EntryRule {
    QLineEdit *Tform_settings::*control;
    const char *field_name;
    const char *section;
    const char *key;
};

Tform_settings::Tform_settings(QWidget *parent) : StationDialog(QStringLiteral("form_settings"), NoTitleButtons | CentreOnMain, parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    build_pages();
    layout->addWidget(AdvPageControl1, 1);
    const OkCancel ok_cancel = add_ok_cancel_buttons(layout);
    Button1 = ok_cancel.ok;
    Button2 = ok_cancel.cancel;
    connect(Button1, &QPushButton::clicked, this, &Tform_settings::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tform_settings::Button2Click);
    setFixedSize(1018, 601);
}

Tform_settings::~Tform_settings() = default;

void Tform_settings::showEvent(QShowEvent *e)
{
    FormShow();
    StationDialog::showEvent(e);
}

StationSettings &Tform_settings::settings() const { return *Form1; }

void Tform_settings::FormShow()
{
    shown_.clear();
    AdvPageControl1->setCurrentIndex(0);
    // Lists the devices anew: the COM port lists name what it finds.
    show_usb_list();
    fill_item_lists();
    for (SettingsBindings page : page_bindings)
        show_bindings(page);
    show_bindings(lan_bindings);
    rg_connectionClick();
    show_language_list();
    show_footswitch_list();
    CheckListBox1Click(CheckListBox1);
    CheckListBox1Click(CheckListBox2);
    show_results_table_list();
    show_time_format();
    enable_barcode_controls();
    show_index(rg_extern_torque, settings().extern_unit_t_selected);
    show_index(rg_extern_force, settings().extern_unit_f_selected);
    show_text(lb_qspath, settings().qs_path);
    show_checks({"cb_qscomment"});
    show_index(rg_qsformat, settings().qs_format);
    show_checks({"cb_max_torque", "cb_min_torque", "cb_avg_torque", "cb_angle", "cb_max_speed", "cb_min_speed",
                 "cb_avg_speed", "cb_max_power", "cb_min_power", "cb_avg_power", "cb_max_ext", "cb_min_ext",
                 "cb_avg_ext", "cb_ang_f_trig"});
    show_checks({"cb_read_partno", "cb_read_partname", "cb_read_batch", "cb_read_comment", "cb_clear_results"});
    show_checks({"cb_param_password", "cb_set_password"});
    show_text(ed_password, settings().param_password);
    show_external_angle_page();
    show_database_page();
    show_ivrel_page();
}

// ---- show steps ----

void Tform_settings::show_results_table_list()
{
    CheckListBox5->clear();
    QAbstractItemModel *grid = Form1->StringGrid_results ? Form1->StringGrid_results->model() : nullptr;
    const int columns = grid ? grid->columnCount() - hidden_grid_columns : 0;
    for (int n = 0; n < columns; ++n) {
        auto *item = new QListWidgetItem(grid->headerData(n, Qt::Horizontal, Qt::DisplayRole).toString(), CheckListBox5);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        const bool visible = n < RESULTS_VISIBLE_COUNT && settings().results_visible[size_t(n)];
        item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    }
    remember(CheckListBox5, state_of(CheckListBox5));
}

// The lists the tables choose in that are made when the dialog shows.
void Tform_settings::fill_item_lists()
{
    cb_export_cycles->clear();
    cb_export_cycles->addItems(export_cycle_items());
    cb_barcode_comport->clear();
    cb_barcode_comport->addItems(com_port_items(Form1->usb_listing, false));
}

void Tform_settings::show_usb_list()
{
    DeviceListing &listing = Form1->usb_listing;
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
    const QString wanted = settings().program_language.toUpper();
    xcb_language->addItems(language_items(language_file_folders()));
    xcb_language->setCurrentIndex(xcb_language->findText(wanted, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    remember(xcb_language, state_of(xcb_language));
}

// The box stands for one of two date and time formats of the file names.
void Tform_settings::show_time_format()
{
    cb_time_format->setChecked(settings().date_time_format == QLatin1String(time_in_file_names));
    remember(cb_time_format, state_of(cb_time_format));
}

void Tform_settings::enable_barcode_controls()
{
    for (QWidget *control : gb_barcode->findChildren<QWidget *>())
        control->setEnabled(true);
}

void Tform_settings::show_footswitch_list()
{
    const QString &stored = settings().footswitch;
    cb_footswitch->clear();
    cb_footswitch->addItem(QStringLiteral("-"), QStringLiteral("-"));
    int selected = 0;
    bool known = stored == QLatin1String("-") || stored == QLatin1String(joystick_footswitch) || stored.isEmpty();
    // A probe of its own: the foot switch's MIDI input may be open, and
    // listing the devices must not disturb it.
    MidiInput probe;
    for (const QString &name : probe.device_names()) {
        cb_footswitch->addItem(name, name);
        if (name == stored) {
            selected = cb_footswitch->count() - 1;
            known = true;
        }
    }
    if (!known) {
        cb_footswitch->addItem(not_present_item(stored), stored);
        selected = cb_footswitch->count() - 1;
    }
    cb_footswitch->addItem(QString::fromLatin1(joystick_footswitch), QString::fromLatin1(joystick_footswitch));
    if (stored == QLatin1String(joystick_footswitch))
        selected = cb_footswitch->count() - 1;
    cb_footswitch->setCurrentIndex(stored.isEmpty() ? -1 : selected);
    remember(cb_footswitch, state_of(cb_footswitch));
}

void Tform_settings::show_external_angle_page()
{
    show_checks({"cb_external_angle"});
    cb_angle_comport->clear();
    cb_angle_comport->addItems(com_port_items(Form1->usb_listing, false));
    show_port_item(cb_angle_comport, settings().angle_port);
}

void Tform_settings::show_database_page()
{
    show_checks({"cb_results_database"});
    show_index(cb_results_database_type, settings().results_database_type);
    show_text(ed_results_database_name, settings().results_database_name);
    show_text(ed_results_database_server, settings().results_database_server);
    show_text(ed_results_database_user, settings().results_database_username);
    show_text(ed_results_database_password, settings().results_database_password);
    show_number(ed_results_database_port, settings().results_database_port);
}

void Tform_settings::show_ivrel_page()
{
    show_checks({"cb_ivrel"});
    show_index(rg_ivrel_connection, settings().ivrel_connection);
    rg_ivrel_connectionClick();
    cb_ivrel_port->clear();
    cb_ivrel_port->addItems(com_port_items(Form1->usb_listing, true));
    show_port_item(cb_ivrel_port, settings().ivrel_port);
    show_index(cb_ivrel_type, settings().ivrel_type);
    show_number(ed_ivrel_in_port, settings().ivrel_in_port);
    cb_ivrel_wait->clear();
    cb_ivrel_wait->addItems(ivrel_wait_items(QLocale()));
    show_index(cb_ivrel_wait, settings().ivrel_wait);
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
    StationSettings &s = settings();
    for (SettingsBindings page : page_bindings)
        store_bindings(page);
    if (ethernet_selected())
        store_bindings(lan_bindings);
    store_usb_choice();
    store_language_choice();
    store_footswitch_choice();
    store_results_table_list();
    store_time_format();
    store_port_item(cb_angle_comport, s.angle_port);
    store_checks({"cb_external_angle"});
    store_index(rg_extern_force, s.extern_unit_f_selected);
    store_index(rg_extern_torque, s.extern_unit_t_selected);
    store_text(lb_qspath, s.qs_path);
    store_checks({"cb_qscomment"});
    store_index(rg_qsformat, s.qs_format);
    store_checks({"cb_max_torque", "cb_min_torque", "cb_avg_torque", "cb_angle", "cb_max_speed", "cb_min_speed",
                  "cb_avg_speed", "cb_max_power", "cb_min_power", "cb_avg_power", "cb_max_ext", "cb_min_ext",
                  "cb_avg_ext", "cb_ang_f_trig"});
    store_checks({"cb_read_partno", "cb_read_partname", "cb_read_batch", "cb_read_comment", "cb_clear_results"});
    store_checks({"cb_param_password", "cb_set_password"});
    store_text(ed_password, s.param_password, true);
    store_database_page();
    store_ivrel_page();
    reload_language_and_save();
    accept();
}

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
    static const EntryRule rules[] = {
        {&Tform_settings::ed_results_database_port, "Database TCP port", "database_results", "port"},
        {&Tform_settings::ed_ivrel_in_port, "Ivrel Mode UDP port", "ivrel", "UDPPort"},
    };
    for (const EntryRule &rule : rules) {
        if (std::optional<EntryFailure> failure =
                bad_whole_number(this->*rule.control, QString::fromLatin1(rule.field_name),
                                 find_setting_key(QString::fromLatin1(rule.section), QString::fromLatin1(rule.key))))
            return failure;
    }
    return std::nullopt;
}

void Tform_settings::refuse_entry(const EntryFailure &failure)
{
    for (int i = 0; i < AdvPageControl1->count(); ++i) {
        if (AdvPageControl1->widget(i)->isAncestorOf(failure.control))
            AdvPageControl1->setCurrentIndex(i);
    }
    failure.control->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(failure.control))
        edit->selectAll();
    show_message(failure.text);
}

void Tform_settings::store_time_format()
{
    if (changed(cb_time_format, state_of(cb_time_format)))
        settings().date_time_format =
            QString::fromLatin1(cb_time_format->isChecked() ? time_in_file_names : date_in_file_names);
}

bool Tform_settings::ethernet_selected() const { return rg_connection->item_index() == 1; }

void Tform_settings::store_usb_choice()
{
    if (changed(xcombobox_usb, state_of(xcombobox_usb))) {
        const int i = xcombobox_usb->currentIndex();
        settings().connect_usb_serial = i <= 0 ? QStringLiteral("*") : xcombobox_usb->itemData(i).toString();
    }
}

void Tform_settings::store_language_choice()
{
    if (changed(xcb_language, state_of(xcb_language)))
        settings().program_language = xcb_language->currentIndex() < 0 ? QString() : xcb_language->currentText();
}

void Tform_settings::store_results_table_list()
{
    if (changed(CheckListBox5, state_of(CheckListBox5))) {
        const QList<bool> checked = settings_widgets::check_states(CheckListBox5);
        for (qsizetype n = 0; n < checked.size() && n < RESULTS_VISIBLE_COUNT; ++n)
            settings().results_visible[size_t(n)] = checked[n];
    }
}

void Tform_settings::store_footswitch_choice()
{
    if (changed(cb_footswitch, state_of(cb_footswitch))) {
        const int i = cb_footswitch->currentIndex();
        settings().footswitch = i < 0 ? QString() : cb_footswitch->itemData(i).toString();
    }
}

void Tform_settings::store_database_page()
{
    StationSettings &s = settings();
    store_checks({"cb_results_database"});
    store_index(cb_results_database_type, s.results_database_type);
    store_text(ed_results_database_name, s.results_database_name);
    store_text(ed_results_database_server, s.results_database_server);
    store_text(ed_results_database_user, s.results_database_username);
    store_text(ed_results_database_password, s.results_database_password);
    store_number(ed_results_database_port, s.results_database_port);
}

void Tform_settings::store_ivrel_page()
{
    StationSettings &s = settings();
    store_checks({"cb_ivrel"});
    store_index(rg_ivrel_connection, s.ivrel_connection);
    store_index(cb_ivrel_type, s.ivrel_type);
    store_port_item(cb_ivrel_port, s.ivrel_port);
    store_index(cb_ivrel_wait, s.ivrel_wait);
    store_number(ed_ivrel_in_port, s.ivrel_in_port);
}

void Tform_settings::reload_language_and_save()
{
    Form1->loadlanguage(settings().program_language);
    // Written now, not only at close: what OK took survives a crash.
    Form1->store_ini_values();
}

void Tform_settings::Button2Click() { reject(); }

// ---- enabling ----

void Tform_settings::CheckListBox1Click(QListWidget *box)
{
    const int limit = box == CheckListBox1 ? main_window_item_limit : values_window_item_limit;
    int checked = 0;
    for (int i = 0; i < box->count(); ++i)
        checked += box->item(i)->checkState() == Qt::Checked ? 1 : 0;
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
    if (selected < 0)
        return;
    gb_usb->setEnabled(selected == 0);
    gb_lan->setEnabled(selected == 1);
    gb_graph->setEnabled(selected == 1);
    gb_results->setEnabled(selected == 1);
    for (QGroupBox *group : {gb_usb, gb_lan, gb_graph, gb_results})
        disable_childs(group);
}

void Tform_settings::rg_ivrel_connectionClick()
{
    const int selected = rg_ivrel_connection->item_index();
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
    for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

// ---- field <-> control helpers ----

QVariant Tform_settings::state_of(QObject *control)
{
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
    return {};
}

void Tform_settings::remember(QObject *control, const QVariant &state) { shown_.insert(control, state); }

bool Tform_settings::changed(QObject *control, const QVariant &state) const
{
    const auto shown = shown_.constFind(control);
    return shown == shown_.constEnd() || *shown != state;
}

void Tform_settings::show_checks(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const CheckField &f = check_field(name);
        auto *box = findChild<QCheckBox *>(QString::fromLatin1(name));
        const StationSettings &s = settings();
        if (f.boolean)
            box->setChecked(s.*f.boolean);
        else if (f.flag)
            box->setChecked(f.checked_when_not_zero ? s.*f.flag != 0 : s.*f.flag > 0);
        else
            box->setChecked(s.qs_config.*f.characteristic > 0);
        remember(box, box->isChecked());
    }
}

void Tform_settings::store_checks(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const CheckField &f = check_field(name);
        auto *box = findChild<QCheckBox *>(QString::fromLatin1(name));
        if (!changed(box, box->isChecked()))
            continue;
        StationSettings &s = settings();
        if (f.boolean)
            s.*f.boolean = box->isChecked();
        else if (f.flag)
            s.*f.flag = box->isChecked() ? 1 : 0;
        else
            s.qs_config.*f.characteristic = box->isChecked() ? 1 : 0;
    }
}

void Tform_settings::show_index(QComboBox *box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    remember(box, state_of(box));
}

void Tform_settings::show_index(RadioGroup *group, int index)
{
    // A value beyond the last item selects the last one.
    group->set_item_index(index < 0 ? -1 : std::min(index, group->item_count() - 1));
    remember(group, state_of(group));
}

void Tform_settings::store_index(QComboBox *box, int &field)
{
    if (changed(box, state_of(box)))
        field = box->currentIndex();
}

void Tform_settings::store_index(RadioGroup *group, int &field)
{
    if (changed(group, state_of(group)))
        field = group->item_index();
}

void Tform_settings::show_port_item(QComboBox *box, int port) { show_index(box, port - 1); }

void Tform_settings::store_port_item(QComboBox *box, int &field)
{
    if (changed(box, state_of(box)))
        field = box->currentIndex() + 1;
}

void Tform_settings::show_text(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    remember(edit, state_of(edit));
}

void Tform_settings::store_text(QLineEdit *edit, QString &field, bool trimmed)
{
    if (changed(edit, state_of(edit)))
        field = trimmed ? edit->text().trimmed() : edit->text();
}

void Tform_settings::show_number(QLineEdit *edit, int value) { show_text(edit, QString::number(value)); }

void Tform_settings::store_number(QLineEdit *edit, int &field)
{
    if (!changed(edit, state_of(edit)))
        return;
    // The entries were checked before anything was stored.
    if (const std::optional<int> value = strict_whole_number(edit->text()))
        field = *value;
}

void Tform_settings::show_mask(QListWidget *box, int mask)
{
    const QSignalBlocker quiet(box);
    for (int n = 0; n < box->count() && n < 32; ++n)
        box->item(n)->setCheckState((uint32_t(mask) >> n) & 1u ? Qt::Checked : Qt::Unchecked);
    remember(box, state_of(box));
}

void Tform_settings::store_mask(QListWidget *box, int &field)
{
    if (changed(box, state_of(box)))
        field = mask_from_checks(field, settings_widgets::check_states(box));
}

QMessageBox *Tform_settings::message_box() const { return qobject_cast<QMessageBox *>(message_box_.data()); }

void Tform_settings::show_message(const QString &text) { message_box_ = open_message_box(this, text, "settings_message"); }
