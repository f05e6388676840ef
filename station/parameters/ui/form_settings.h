#pragma once

#include "core/database/database_connection_check.h"
#include "parameters/lan_discovery.h"
#include "parameters/lan_discovery_run.h"
#include "parameters/ui/form_settings_binding.h"
#include "parameters/ui/station_dialog.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class DeviceListing;
class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QPushButton;
class QTabWidget;
class RadioGroup;
struct StationSettings;

// The settings dialog: the station's settings fields on twelve pages. Shown,
// it copies every field of the main window into its controls; OK checks every
// entry first, then copies all of them back, reloads the language file and
// writes the settings file; Cancel changes nothing.
//
// A control the operator left as it was shown keeps its field's value, also a
// value that no item of the control stands for (a sensor or MIDI device that
// is not attached now, a port number outside the list).
class Tform_settings : public StationDialog {
    Q_OBJECT
public:
    // `settings` are the fields the pages show and OK changes; the port lists
    // name the devices `usb_listing` finds; the Visible Results page offers
    // the columns of `results_grid` (none without it).
    Tform_settings(StationSettings &settings, DeviceListing &usb_listing, const QAbstractItemModel *results_grid,
                   QWidget *parent = nullptr);
    ~Tform_settings() override;

    void FormShow();
    void Button1Click(); // OK
    void Button2Click(); // Cancel
    void CheckListBox1Click(QListWidget *box);
    void rg_connectionClick();
    void rg_ivrel_connectionClick();
    void disable_childs(QGroupBox *group);
    // Folder picker: true and the chosen folder in `folder` when confirmed.
    bool getDirectory(QString &folder);
    void Button14Click(); // database test
    void Button3Click();  // LAN sensor search
    void Button16Click(); // results template
    void Button17Click(); // graph template
    void Button9Click(QLineEdit *label); // sound pickers

    // Where the LAN sensor search sends and listens (tests aim it at a
    // simulated sensor on loopback).
    LanDiscovery::Endpoints discovery_endpoints;
    // How long the search collects replies.
    int discovery_wait_ms = 2000;
    // The sensors of the last search, as the "LAN Sensors" dialog lists them.
    std::vector<DiscoveredSensor> sensor_list;

    // Names of the MIDI input devices the foot switch can be; asked only when
    // the operator opens the foot switch list, or when the stored foot switch
    // names a MIDI device and no list was made yet. Tests stand in for the
    // MIDI system here.
    std::function<QStringList()> list_midi_devices;

    // The message box the dialog shows last (null once closed).
    QMessageBox *message_box() const;
    // True while the database test runs.
    bool database_test_running() const { return database_test_.running(); }
    // True while the LAN sensor search runs.
    bool discovery_running() const { return discovery_run_.running(); }
    // The search and the test; the station's tick moves the search on its clock.
    LanDiscoveryRun &discovery_run() { return discovery_run_; }
    DatabaseConnectionCheck &database_test() { return database_test_; }

signals:
    // OK took the entries into the settings (before the dialog closes).
    void settings_stored();
    // The LAN search found sensors (sensor_list): the list to choose from
    // opens ("LAN Sensors", made by the window shell).
    void lan_sensors_found();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    struct EntryFailure {
        QWidget *control = nullptr;
        QString text;
    };

    void build_pages();
    void build_connection_page(QWidget *page);
    void build_program_page(QWidget *page);
    void build_footswitch_page(QWidget *page);
    void build_visible_results_page(QWidget *page);
    void build_barcode_page(QWidget *page);
    void build_merival_page(QWidget *page);
    void build_qs_page(QWidget *page);
    void build_parameter_file_page(QWidget *page);
    void build_security_page(QWidget *page);
    void build_external_angle_page(QWidget *page);
    void build_database_page(QWidget *page);
    void build_ivrel_page(QWidget *page);

    // Show steps.
    void show_results_table_list();
    void fill_item_lists();
    void show_usb_list();
    void show_language_list();
    void show_time_format();
    void enable_barcode_controls();
    void show_footswitch_list();
    void fill_footswitch_list(const QString &choice);
    void relist_footswitches();
    void show_password();

    // OK steps.
    std::optional<EntryFailure> first_bad_entry() const;
    void refuse_entry(const EntryFailure &failure);
    void store_time_format();
    bool ethernet_selected() const;
    void store_usb_choice();
    void store_language_choice();
    void store_results_table_list();
    void store_footswitch_choice();
    void store_password();

    // The binding tables' show, store and number check (form_settings_binding.cpp).
    void show_bindings(SettingsBindings table);
    void store_bindings(SettingsBindings table);
    std::optional<EntryFailure> bad_entry_in(SettingsBindings table) const;
    // A whole number in the range the settings file keeps for `key` (none:
    // any whole number).
    static std::optional<EntryFailure> bad_whole_number(QLineEdit *control, const QString &name,
                                                        const SettingKey *key);
    template <typename Control> Control *bound(const SettingsBinding &b) const;

    // The settings the dialog shows and changes.
    StationSettings &settings() const;
    // What a control showed: OK stores a field only when its control's
    // state differs from it.
    void remember(QObject *control, const QVariant &state);
    bool changed(QObject *control, const QVariant &state) const;
    static QVariant state_of(QObject *control);

    void show_message(const QString &text);
    void pick_folder(QLineEdit *label);
    void pick_template(QLineEdit *label, const QString &fallback_folder);

public:
    // Controls the sequences read and tests drive, by their names.
    QTabWidget *AdvPageControl1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    // Connection
    RadioGroup *rg_connection = nullptr;
    QGroupBox *gb_usb = nullptr, *gb_lan = nullptr, *gb_graph = nullptr, *gb_results = nullptr;
    QComboBox *xcombobox_usb = nullptr;
    QLineEdit *ed_ip1 = nullptr, *ed_ip2 = nullptr, *ed_ip3 = nullptr, *ed_ip4 = nullptr, *ed_port = nullptr;
    QLineEdit *ed_graph_port = nullptr, *ed_results_port = nullptr;
    QPushButton *Button3 = nullptr;
    // Program settings
    QComboBox *xcb_language = nullptr;
    QLineEdit *lb_save_results = nullptr, *lb_save_graph = nullptr, *lb_dataexchange_path = nullptr;
    QLineEdit *lb_sound_ok = nullptr, *lb_sound_not_ok = nullptr, *lb_sound_min = nullptr, *lb_sound_max = nullptr;
    // Footswitch
    QComboBox *cb_footswitch = nullptr, *cb_foot_mode = nullptr, *cb_kb_output = nullptr, *cb_kb_decimal = nullptr;
    // Visible Results
    QListWidget *CheckListBox1 = nullptr, *CheckListBox2 = nullptr, *CheckListBox3 = nullptr;
    QListWidget *CheckListBox4 = nullptr, *CheckListBox5 = nullptr;
    // Barcode option
    QGroupBox *gb_barcode = nullptr;
    QComboBox *cb_barcode_comport = nullptr, *cb_export_cycles = nullptr;
    QLineEdit *ed_barcode_prefix = nullptr, *lb_parameter_path = nullptr, *lb_template_path = nullptr;
    QLineEdit *lb_excel_path = nullptr, *lb_export_template = nullptr, *lb_export_template_graph = nullptr;
    QCheckBox *cb_time_format = nullptr;
    RadioGroup *rg_tab_after_scan = nullptr;
    // Merival mode
    RadioGroup *rg_extern_force = nullptr, *rg_extern_torque = nullptr;
    // QS-Output
    QLineEdit *lb_qspath = nullptr;
    RadioGroup *rg_qsformat = nullptr;
    // Security
    QLineEdit *ed_password = nullptr;
    QCheckBox *cb_clear_password = nullptr;
    // External Angle Sensor
    QComboBox *cb_angle_comport = nullptr;
    // Database
    QComboBox *cb_results_database_type = nullptr;
    QLineEdit *ed_results_database_server = nullptr, *ed_results_database_port = nullptr;
    QLineEdit *ed_results_database_name = nullptr, *ed_results_database_user = nullptr;
    QLineEdit *ed_results_database_password = nullptr;
    QPushButton *Button14 = nullptr;
    // Ivrel Mode
    QComboBox *cb_ivrel_type = nullptr, *cb_ivrel_wait = nullptr, *cb_ivrel_port = nullptr;
    RadioGroup *rg_ivrel_connection = nullptr;
    QGroupBox *gb_ivrel_usb = nullptr, *gb_ivrel_ethernet = nullptr;
    QLineEdit *ed_ivrel_in_port = nullptr;

private:
    StationSettings &settings_;
    DeviceListing &usb_listing_;
    const QAbstractItemModel *results_grid_;
    QHash<QObject *, QVariant> shown_;
    QPointer<QWidget> message_box_;
    // The search and the database test tell their outcome after the tick.
    void connect_actions();
    void discovery_finished(const LanDiscoveryRun::Outcome &outcome);
    void database_test_finished(bool works, const QString &reason);
    void end_discovery_busy();
    LanDiscoveryRun discovery_run_;
    DatabaseConnectionCheck database_test_;
    QString search_caption_; // Button3's caption while it says the search runs
    std::optional<QStringList> midi_devices_; // the last listing, kept between showings
};
