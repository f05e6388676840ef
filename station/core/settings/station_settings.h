#pragma once

#include "core/settings/connect_type.h"
#include "core/settings/qs_config.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <limits>
#include <variant>
#include <vector>

class IniFile;

// Number of results-grid columns whose visibility the settings keep.
inline constexpr int RESULTS_VISIBLE_COUNT = 47;

// A template list of an export dialog as the settings file keeps it: the full
// paths in list order and the selected entry (-1 for none).
struct TemplateList {
    QStringList entries;
    int selected = -1;
    void clear()
    {
        entries.clear();
        selected = -1;
    }
};

// Every setting of the station, as read from and written to the settings file.
// The main window holds it; the windows that read or change the
// settings (the settings dialog, the export windows) get them by reference
// when the window shell makes them.
// Names are the station's own; the comment gives the file's section/key.
struct StationSettings {
    // [Program]
    QString program_language = QStringLiteral("-"); // language; "-" chooses from the system at start
    int unit_selected = 3;                           // unit_selected, 1..8
    bool transmit_digital_in = true;                 // transmit_digital_in

    // [connection]
    ConnectType connect_type = ConnectType::usb;    // connect_type; 0 USB, otherwise LAN
    QString connect_usb_serial = QStringLiteral("*"); // usb_serial; "*" = first sensor found
    int ip1 = 192;
    int ip2 = 168;
    int ip3 = 1;
    int ip4 = 250;
    int port = 10001;
    int connect_lan_graph = 0;      // lan_graph
    int connect_lan_results = 0;    // lan_results
    int connect_graph_port = 9000;  // lan_graph_port
    int connect_results_port = 9001; // lan_results_port

    // [Security]
    int disable_set_button = 0;    // disable_set
    int allow_supervisor_code = 0; // allow_supervisor; read, never written
    // Access codes as salted hashes (parameters/access_codes.h); empty: not set.
    QString service_code;    // service_code, level 2
    QString supervisor_code; // supervisor_code, level 3 when allowed
    QString pin_key;         // pin_key: key of the sensors' PINs; empty: no PIN

    // [export]: the template lists of the results and graph export dialogs.
    TemplateList results_template_list; // template_num, template1..
    TemplateList graph_template_list;   // template_graph_num, graph_template1..

    // [options]
    int auto_connect = 0;
    int auto_graph = 1;
    int auto_results = 1;
    int auto_save_graph = 0;
    int auto_save_results = 0;
    int excel_ask = 1;  // Excel_ask
    int pdf_create = 0; // PDF_create
    int pdf_ask = 1;    // PDF_ask
    QString auto_save_graph_path;   // default: documents folder
    QString auto_save_results_path; // default: documents folder
    int start_graph_with_scancode = 0;
    int start_result_with_scancode = 0;
    int visible_values_main = 0x001F;   // visible_items_main
    int visible_values_values = 0x3FE0; // visible_items_values
    int visible_torque_units = 0xFF;
    int visible_force_units = 0xFF;
    int play_ok_sound = 0;
    int play_not_ok_sound = 0;
    QString play_ok_file;     // default: program folder + "okay.wav"
    QString play_not_ok_file; // default: program folder + "no.wav"
    int play_min_sound = 0;
    int play_max_sound = 0;
    QString play_min_file; // default: program folder + "beep_min.wav"
    QString play_max_file; // default: program folder + "beep_max.wav"
    QString footswitch = QStringLiteral("-");
    int footswitch_mode = 0;
    int footswitch_kb_item = 1;
    int footswitch_kb_decimal = 0; // key spelled "footswtich_kb_decimal" in the file
    int enable_delete = 1;
    int enable_invalidate = 1;
    int export_invalidate = 0;
    int enable_param_password = 0;
    int enable_set_password = 0;
    // The user password as a salted hash; empty: not set. A clear password
    // of an older file is hashed when read and written back hashed.
    QString param_password;
    QString dataexchange_path; // default: documents folder

    // [option]
    int last_angle_selected = 0;
    std::array<bool, RESULTS_VISIBLE_COUNT> results_visible = make_all_visible(); // results_visible0..46
    int config_read_partno = 1;   // Param_Read_Partno
    int config_read_partname = 1; // Param_Read_Partname
    int config_read_batch = 0;    // Param_Read_Batch
    int config_read_comment = 0;  // Param_Read_Comment
    int config_clear_values = 1;  // Param_Clear_Values

    // [barcode]
    bool barcode_enable = false; // enabled
    int barcode_port = 1;        // port
    QString barcode_prefix;      // prefix, written in double quotes
    QString bc_parameter_path;   // parameter_path; default: documents folder
    QString bc_template_path;    // template_path; default: documents folder
    QString bc_excel_path;       // excel_path; default: documents folder
    bool bc_template = true;     // template
    bool bc_parameter = true;    // parameter
    bool bc_excel = true;        // excel
    bool use_cpk = false;
    int tab_after_scan = 0;
    QString date_time_format = QStringLiteral("YYYY-MM-DD");
    bool force_scan_toolno = false;   // force_toolno
    bool force_scan_toolname = false; // force_toolname
    bool force_scan_batch = false;    // force_batch
    bool force_scan_comment = false;  // force_comment
    int export_cycles = 0;
    bool fix_template = false;
    QString export_template;
    QString export_template_graph;
    bool auto_export_graph = false;
    bool fix_template_graph = false;

    // [Angle]
    bool external_angle = false; // enabled
    int angle_port = 1;          // port

    // [ivrel]: the tool controller
    bool ivrel = false;        // enabled
    int ivrel_connection = 0;  // connection; 0 COM port, otherwise UDP
    int ivrel_type = 0;        // type
    int ivrel_port = 1;        // port
    int ivrel_wait = 10;       // wait, in 100 ms steps
    int ivrel_in_port = 9003;  // UDPPort
    QString ivrel_address;     // address: the controller's; empty takes UDP telegrams from any sender

    // [merival]: units of the external channel, index 0..7
    int extern_unit_f_selected = 0; // unit_f
    int extern_unit_t_selected = 0; // unit_t

    // [QS]
    QString qs_path;    // Path; default: documents folder
    int qs_comment = 1; // Commentpath
    int qs_format = 0;  // Format
    qs_config_t qs_config; // X_max_torque .. X_ang_from_trig

    // [database_results]
    bool results_database = false;  // enable
    int results_database_type = 0;  // type; 0 MySQL, 1 SQL Server
    QString results_database_name = QStringLiteral("vq");
    QString results_database_server = QStringLiteral("localhost");
    int results_database_port = 3306;
    QString results_database_username = QStringLiteral("root");
    QString results_database_password; // password, scrambled in the file

    // [window]: the main window's normal bounds and state (0 normal,
    // 1 minimised, 2 maximised), the cursor and values windows' positions.
    int window_left = 0;
    int window_top = 0;
    int window_height = 550;
    int window_width = 1024;
    int window_state = 0;
    int cursor_left = 0;
    int cursor_top = 0;
    int values_left = 0;
    int values_top = 0;
    bool values_visible = false;

private:
    static constexpr std::array<bool, RESULTS_VISIBLE_COUNT> make_all_visible()
    {
        std::array<bool, RESULTS_VISIBLE_COUNT> a{};
        for (bool &b : a)
            b = true;
        return a;
    }
};

// What reading the settings needs from the platform. The window-free parts
// have defaults (default_settings_environment); the desktop, the window sizes
// and the key state come from the window layer.
struct SettingsEnvironment {
    QString program_folder;   // the running program's folder, with a trailing "/"
    QString documents_folder; // the user's documents folder
    int desktop_width = 1920;  // the virtual screen spanning all monitors
    int desktop_height = 1080;
    int cursor_window_width = 0; // sizes of the cursor and values windows (0 while they do not exist)
    int cursor_window_height = 0;
    int values_window_width = 0;
    int values_window_height = 0;
    bool reset_keys_held = false; // Left Shift and Ctrl held down while the station starts
    QLocale ui_locale = QLocale::c();
    // Whether a language file of that name (without ".lan") exists; empty:
    // one beside the program. default_settings_environment() asks the
    // language loader's folders.
    std::function<bool(const QString &language)> language_file_exists;
};

// Program folder, documents folder and the user's interface locale.
SettingsEnvironment default_settings_environment();

// Base name of the running program file (its name without ".exe"), which names
// the settings folder and file; "Brisvane" as delivered.
QString settings_base_name();
// <user configuration folder>/<base name>/<base name>.ini
QString settings_file_path();

// The settings with every default of the file, the folder defaults taken from `env`.
StationSettings default_station_settings(const SettingsEnvironment &env);

// A field of the settings that one key of the file holds. Besides plain
// fields: one results-grid column's visibility flag, one Q-DAS selection
// flag, a template list (its count key, then prefix1..prefixN), and the
// program version stamp (written, read only by the older-file rule).
struct ResultsVisibleColumn {
    int index;
};
struct QsFlag {
    int32_t qs_config_t::*flag;
};
struct TemplateListKeys {
    TemplateList StationSettings::*list;
    const char *entry_prefix; // "template" gives template1, template2, ...
};
struct VersionStamp {};
using SettingField = std::variant<int StationSettings::*, bool StationSettings::*, QString StationSettings::*,
                                  ConnectType StationSettings::*, ResultsVisibleColumn, QsFlag, TemplateListKeys,
                                  VersionStamp>;

// How a value is written beyond its plain form.
enum class KeyForm {
    plain,
    quoted,             // in double quotes, which keep leading and trailing blanks
    scrambled,          // the database password
    omitted_when_empty, // not written while empty, so older files keep their form
    read_only,          // read, never written (set by an administrator)
    hashed,             // an access code: a salted hash; a clear code of an older file is hashed when read
};

// One key of the settings file. Its default is the field's value in
// default_station_settings(); an integer outside [min, max] reads as the
// default, and so does an access code whose hash names a round count outside
// them; `reset` keys go back to their defaults when the reset keys are
// held at start-up.
struct SettingKey {
    QString section;
    QString key;
    SettingField field;
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
    bool reset = false;
    KeyForm form = KeyForm::plain;

    bool has_range() const
    {
        return min != std::numeric_limits<int>::min() || max != std::numeric_limits<int>::max();
    }
};

// Every key the station reads and writes, in the order of the file: writing
// goes through the table in this order, which gives the file's sections and
// keys their order.
const std::vector<SettingKey> &station_setting_keys();
// The table's entry of `section`/`key` (names match without regard to case); null when none.
const SettingKey *find_setting_key(const QString &section, const QString &key);
// The table's entry that holds `field`; null when none.
const SettingKey *find_setting_key(int StationSettings::*field);
// Empty when `value` may be stored under `key`, else the operator's message.
QString setting_value_problem(const SettingKey &key, int value);

struct RestoreOutcome {
    bool maximise = false;        // the stored state was maximised: maximise once the window runs
    bool reset_applied = false;   // the reset keys were held
    bool old_file_rule = false;   // the file came from a version before 3.03.06
    QStringList rejected;         // one message per value outside its range (its default is used)
};

// Reads every setting from `ini` into `settings` (missing keys give their
// defaults), applies the rule for files of older versions (which changes and
// saves `ini` at once), fills the template lists with the entries that name
// existing ".…x" files, fits the main window's size and the window positions
// onto the desktop, applies the reset keys and chooses the language when none
// is set. Values outside
// their key's range (past the unit tables, ports beyond 1..65535) fall back
// to their defaults and are named in the outcome.
RestoreOutcome restore_ini_values(IniFile &ini, StationSettings &settings, const SettingsEnvironment &env);

// Writes every key in the file's order and forms. Keys the station does not
// write (allow_supervisor, unknown keys) stay as they are. Does not save.
void store_ini_values(IniFile &ini, const StationSettings &settings);

// Status panel 1: "USB (serial)" or "LAN (a.b.c.d:port)".
QString connection_target_text(const StationSettings &settings);
