#include "core/settings/station_settings.h"

#include "core/settings/database_password.h"
#include "core/platform/ini_file.h"
#include "core/texts/language_choice.h"
#include "core/texts/language_locations.h"
#include "core/program_version.h"
#include "core/values/units.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cstdint>
#include <set>

namespace {

// Files of versions before 3.03.06 kept graph templates the current graph
// export cannot use; their list is dropped once.
constexpr int first_version_with_graph_templates = 30306;
constexpr int old_graph_template_keys = 99;

const QString S_PROGRAM = QStringLiteral("Program");
const QString S_CONNECTION = QStringLiteral("connection");
const QString S_SECURITY = QStringLiteral("Security");
const QString S_EXPORT = QStringLiteral("export");
const QString S_OPTIONS = QStringLiteral("options");
const QString S_OPTION = QStringLiteral("option");
const QString S_BARCODE = QStringLiteral("barcode");
const QString S_ANGLE = QStringLiteral("Angle");
const QString S_IVREL = QStringLiteral("ivrel");
const QString S_MERIVAL = QStringLiteral("merival");
const QString S_QS = QStringLiteral("QS");
const QString S_DATABASE = QStringLiteral("database_results");
const QString S_WINDOW = QStringLiteral("window");

// The Q-DAS characteristic keys in file order with their selection flag.
struct QsKey {
    const char *key;
    int32_t qs_config_t::*flag;
};
constexpr std::array<QsKey, 14> qs_keys{{
    {"X_max_torque", &qs_config_t::max_torque},
    {"X_min_torque", &qs_config_t::min_torque},
    {"X_avg_torque", &qs_config_t::avg_torque},
    {"X_angle", &qs_config_t::angle},
    {"X_max_speed", &qs_config_t::max_speed},
    {"X_min_speed", &qs_config_t::min_speed},
    {"X_avg_speed", &qs_config_t::avg_speed},
    {"X_max_power", &qs_config_t::max_power},
    {"X_min_power", &qs_config_t::min_power},
    {"X_avg_power", &qs_config_t::avg_power},
    {"X_max_ext", &qs_config_t::max_ext},
    {"X_min_ext", &qs_config_t::min_ext},
    {"X_avg_ext", &qs_config_t::avg_ext},
    {"X_ang_from_trig", &qs_config_t::ang_f_trig},
}};

QString results_visible_key(int i)
{
    return QStringLiteral("results_visible") + QString::number(i);
}

// A template entry is kept only when it names an existing file whose name
// ends in a lower-case "x" (".xlsx", ".xltx" and the like).
bool usable_template(const QString &path)
{
    return !path.isEmpty() && path.endsWith(QChar('x')) && QFileInfo::exists(path);
}

void read_template_list(const IniFile &ini, const QString &prefix, int count, TemplateList &list)
{
    // The count comes from the file and may be anything; only the numbered
    // keys that are there are visited, in the order of their numbers.
    std::set<int> numbers;
    for (const QString &key : ini.keys(S_EXPORT)) {
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const QString digits = key.mid(prefix.size());
        const int n = digits.toInt(&ok);
        if (ok && n >= 1 && n <= count && digits == QString::number(n))
            numbers.insert(n);
    }
    list.clear();
    for (const int i : numbers) {
        const QString entry = ini.read_string(S_EXPORT, prefix + QString::number(i), QString());
        if (!usable_template(entry))
            continue;
        list.entries.append(entry);
        list.selected = int(list.entries.size()) - 1;
    }
}

void write_template_list(IniFile &ini, const QString &prefix, const TemplateList &list)
{
    // The numbers follow the list positions; an empty entry gets no key.
    for (qsizetype i = 0; i < list.entries.size(); ++i) {
        if (!list.entries.at(i).isEmpty())
            ini.write_string(S_EXPORT, prefix + QString::number(i + 1), list.entries.at(i));
    }
}

// A stored position beyond the desktop's far edge moves back so that the
// window ends at the edge; there is no lower bound for these small windows.
int fit_small_window(int position, int desktop_extent, int window_extent)
{
    return position > desktop_extent ? int(int64_t(desktop_extent) - window_extent) : position;
}

} // namespace

SettingsEnvironment default_settings_environment()
{
    SettingsEnvironment env;
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (!folder.endsWith(QChar('/')))
        folder += QChar('/');
    env.program_folder = folder;
    env.documents_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    env.ui_locale = system_ui_locale();
    // Where the language loader looks, so the choice never names a file it cannot find.
    env.language_file_exists = [](const QString &language) { return !find_language_file(language).isEmpty(); };
    return env;
}

QString settings_base_name()
{
    QString name = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                                : QString();
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.isEmpty() ? QStringLiteral("Brisvane") : name;
}

QString settings_file_path()
{
    const QString base = settings_base_name();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QChar('/') + base + QChar('/')
           + base + QStringLiteral(".ini");
}

StationSettings default_station_settings(const SettingsEnvironment &env)
{
    StationSettings s;
    s.auto_save_graph_path = env.documents_folder;
    s.auto_save_results_path = env.documents_folder;
    s.play_ok_file = env.program_folder + QStringLiteral("okay.wav");
    s.play_not_ok_file = env.program_folder + QStringLiteral("no.wav");
    s.play_min_file = env.program_folder + QStringLiteral("beep_min.wav");
    s.play_max_file = env.program_folder + QStringLiteral("beep_max.wav");
    s.dataexchange_path = env.documents_folder;
    s.bc_parameter_path = env.documents_folder;
    s.bc_template_path = env.documents_folder;
    s.bc_excel_path = env.documents_folder;
    s.qs_path = env.documents_folder;
    return s;
}

RestoreOutcome restore_ini_values(IniFile &ini, StationSettings &s, const SettingsEnvironment &env)
{
    RestoreOutcome outcome;
    const StationSettings d = default_station_settings(env);

    s.program_language = ini.read_string(S_PROGRAM, "language", d.program_language);
    s.unit_selected = ini.read_integer(S_PROGRAM, "unit_selected", d.unit_selected);
    // The unit buttons and tables have entries 1..8 only.
    if (s.unit_selected < 1 || s.unit_selected > 8)
        s.unit_selected = d.unit_selected;
    s.transmit_digital_in = ini.read_bool(S_PROGRAM, "transmit_digital_in", d.transmit_digital_in);

    s.connect_type = ini.read_integer(S_CONNECTION, "connect_type", d.connect_type);
    s.connect_usb_serial = ini.read_string(S_CONNECTION, "usb_serial", d.connect_usb_serial);
    s.ip1 = ini.read_integer(S_CONNECTION, "ip1", d.ip1);
    s.ip2 = ini.read_integer(S_CONNECTION, "ip2", d.ip2);
    s.ip3 = ini.read_integer(S_CONNECTION, "ip3", d.ip3);
    s.ip4 = ini.read_integer(S_CONNECTION, "ip4", d.ip4);
    s.port = ini.read_integer(S_CONNECTION, "port", d.port);
    s.connect_lan_graph = ini.read_integer(S_CONNECTION, "lan_graph", d.connect_lan_graph);
    s.connect_lan_results = ini.read_integer(S_CONNECTION, "lan_results", d.connect_lan_results);
    s.connect_graph_port = ini.read_integer(S_CONNECTION, "lan_graph_port", d.connect_graph_port);
    s.connect_results_port = ini.read_integer(S_CONNECTION, "lan_results_port", d.connect_results_port);

    s.disable_set_button = ini.read_integer(S_SECURITY, "disable_set", d.disable_set_button);
    s.allow_supervisor_code = ini.read_integer(S_SECURITY, "allow_supervisor", d.allow_supervisor_code);

    const int version = ini.read_integer(S_PROGRAM, "version", 0);
    if (version < first_version_with_graph_templates) {
        outcome.old_file_rule = true;
        ini.write_integer(S_EXPORT, "template_graph_num", 0);
        for (int n = 1; n <= old_graph_template_keys; ++n)
            ini.delete_key(S_EXPORT, QStringLiteral("graph_template") + QString::number(n));
        // Written at once, as the profile functions would; a failure leaves
        // the file as it was and reading goes on.
        ini.save();
    }

    const int template_num = ini.read_integer(S_EXPORT, "template_num", 0);
    const int template_graph_num = ini.read_integer(S_EXPORT, "template_graph_num", 0);

    s.auto_connect = ini.read_integer(S_OPTIONS, "auto_connect", d.auto_connect);
    s.auto_graph = ini.read_integer(S_OPTIONS, "auto_graph", d.auto_graph);
    s.auto_results = ini.read_integer(S_OPTIONS, "auto_results", d.auto_results);
    s.auto_save_graph = ini.read_integer(S_OPTIONS, "auto_save_graph", d.auto_save_graph);
    s.auto_save_results = ini.read_integer(S_OPTIONS, "auto_save_results", d.auto_save_results);
    s.excel_ask = ini.read_integer(S_OPTIONS, "Excel_ask", d.excel_ask);
    s.pdf_create = ini.read_integer(S_OPTIONS, "PDF_create", d.pdf_create);
    s.pdf_ask = ini.read_integer(S_OPTIONS, "PDF_ask", d.pdf_ask);
    s.auto_save_graph_path = ini.read_string(S_OPTIONS, "auto_save_graph_path", d.auto_save_graph_path);
    s.auto_save_results_path = ini.read_string(S_OPTIONS, "auto_save_results_path", d.auto_save_results_path);
    s.start_graph_with_scancode = ini.read_integer(S_OPTIONS, "start_graph_with_scancode", d.start_graph_with_scancode);
    s.start_result_with_scancode =
        ini.read_integer(S_OPTIONS, "start_result_with_scancode", d.start_result_with_scancode);
    s.visible_values_main = ini.read_integer(S_OPTIONS, "visible_items_main", d.visible_values_main);
    s.visible_values_values = ini.read_integer(S_OPTIONS, "visible_items_values", d.visible_values_values);
    s.visible_torque_units = ini.read_integer(S_OPTIONS, "visible_torque_units", d.visible_torque_units);
    s.visible_force_units = ini.read_integer(S_OPTIONS, "visible_force_units", d.visible_force_units);
    s.play_ok_sound = ini.read_integer(S_OPTIONS, "play_ok_sound", d.play_ok_sound);
    s.play_not_ok_sound = ini.read_integer(S_OPTIONS, "play_not_ok_sound", d.play_not_ok_sound);
    s.play_ok_file = ini.read_string(S_OPTIONS, "play_ok_file", d.play_ok_file);
    s.play_not_ok_file = ini.read_string(S_OPTIONS, "play_not_ok_file", d.play_not_ok_file);
    s.play_min_sound = ini.read_integer(S_OPTIONS, "play_min_sound", d.play_min_sound);
    s.play_max_sound = ini.read_integer(S_OPTIONS, "play_max_sound", d.play_max_sound);
    s.play_min_file = ini.read_string(S_OPTIONS, "play_min_file", d.play_min_file);
    s.play_max_file = ini.read_string(S_OPTIONS, "play_max_file", d.play_max_file);
    s.footswitch = ini.read_string(S_OPTIONS, "footswitch", d.footswitch);
    s.footswitch_mode = ini.read_integer(S_OPTIONS, "footswitch_mode", d.footswitch_mode);
    s.footswitch_kb_item = ini.read_integer(S_OPTIONS, "footswitch_kb_item", d.footswitch_kb_item);
    s.footswitch_kb_decimal = ini.read_integer(S_OPTIONS, "footswtich_kb_decimal", d.footswitch_kb_decimal);
    s.enable_delete = ini.read_integer(S_OPTIONS, "enable_delete", d.enable_delete);
    s.enable_invalidate = ini.read_integer(S_OPTIONS, "enable_invalidate", d.enable_invalidate);
    s.export_invalidate = ini.read_integer(S_OPTIONS, "export_invalidate", d.export_invalidate);
    s.enable_param_password = ini.read_integer(S_OPTIONS, "enable_param_password", d.enable_param_password);
    s.enable_set_password = ini.read_integer(S_OPTIONS, "enable_set_password", d.enable_set_password);
    s.param_password = ini.read_string(S_OPTIONS, "param_password", d.param_password);
    s.dataexchange_path = ini.read_string(S_OPTIONS, "dataexchange_path", d.dataexchange_path);

    for (int i = 0; i < RESULTS_VISIBLE_COUNT; ++i)
        s.results_visible[size_t(i)] = ini.read_bool(S_OPTION, results_visible_key(i), d.results_visible[size_t(i)]);

    s.barcode_enable = ini.read_bool(S_BARCODE, "enabled", d.barcode_enable);
    s.barcode_port = ini.read_integer(S_BARCODE, "port", d.barcode_port);
    s.barcode_prefix = ini.read_string(S_BARCODE, "prefix", d.barcode_prefix);
    s.bc_parameter_path = ini.read_string(S_BARCODE, "parameter_path", d.bc_parameter_path);
    s.bc_template_path = ini.read_string(S_BARCODE, "template_path", d.bc_template_path);
    s.bc_excel_path = ini.read_string(S_BARCODE, "excel_path", d.bc_excel_path);
    s.bc_template = ini.read_bool(S_BARCODE, "template", d.bc_template);
    s.bc_parameter = ini.read_bool(S_BARCODE, "parameter", d.bc_parameter);
    s.bc_excel = ini.read_bool(S_BARCODE, "excel", d.bc_excel);
    s.use_cpk = ini.read_bool(S_BARCODE, "use_cpk", d.use_cpk);
    s.tab_after_scan = ini.read_integer(S_BARCODE, "tab_after_scan", d.tab_after_scan);
    s.force_scan_toolno = ini.read_bool(S_BARCODE, "force_toolno", d.force_scan_toolno);
    s.force_scan_toolname = ini.read_bool(S_BARCODE, "force_toolname", d.force_scan_toolname);
    s.force_scan_batch = ini.read_bool(S_BARCODE, "force_batch", d.force_scan_batch);
    s.force_scan_comment = ini.read_bool(S_BARCODE, "force_comment", d.force_scan_comment);
    s.export_cycles = ini.read_integer(S_BARCODE, "export_cycles", d.export_cycles);
    s.fix_template = ini.read_bool(S_BARCODE, "fix_template", d.fix_template);
    s.export_template = ini.read_string(S_BARCODE, "export_template", d.export_template);
    s.export_template_graph = ini.read_string(S_BARCODE, "export_template_graph", d.export_template_graph);
    s.auto_export_graph = ini.read_bool(S_BARCODE, "auto_export_graph", d.auto_export_graph);
    s.fix_template_graph = ini.read_bool(S_BARCODE, "fix_template_graph", d.fix_template_graph);

    s.ivrel = ini.read_bool(S_IVREL, "enabled", d.ivrel);
    s.ivrel_connection = ini.read_integer(S_IVREL, "connection", d.ivrel_connection);
    s.ivrel_type = ini.read_integer(S_IVREL, "type", d.ivrel_type);
    s.ivrel_port = ini.read_integer(S_IVREL, "port", d.ivrel_port);
    s.ivrel_wait = ini.read_integer(S_IVREL, "wait", d.ivrel_wait);
    s.ivrel_in_port = ini.read_integer(S_IVREL, "UDPPort", d.ivrel_in_port);
    s.ivrel_address = ini.read_string(S_IVREL, "address", d.ivrel_address);

    s.external_angle = ini.read_bool(S_ANGLE, "enabled", d.external_angle);
    s.angle_port = ini.read_integer(S_ANGLE, "port", d.angle_port);

    s.date_time_format = ini.read_string(S_BARCODE, "date_time_format", d.date_time_format);
    s.config_read_partno = ini.read_integer(S_OPTION, "Param_Read_Partno", d.config_read_partno);
    s.config_read_partname = ini.read_integer(S_OPTION, "Param_Read_Partname", d.config_read_partname);
    s.config_read_batch = ini.read_integer(S_OPTION, "Param_Read_Batch", d.config_read_batch);
    s.config_read_comment = ini.read_integer(S_OPTION, "Param_Read_Comment", d.config_read_comment);
    s.config_clear_values = ini.read_integer(S_OPTION, "Param_Clear_Values", d.config_clear_values);
    s.last_angle_selected = ini.read_integer(S_OPTION, "last_angle_selected", d.last_angle_selected);

    // Both unit tables have eight entries (index 0..7 here).
    s.extern_unit_f_selected = ini.read_integer(S_MERIVAL, "unit_f", d.extern_unit_f_selected);
    if (s.extern_unit_f_selected < 0 || s.extern_unit_f_selected > 7)
        s.extern_unit_f_selected = d.extern_unit_f_selected;
    s.extern_unit_t_selected = ini.read_integer(S_MERIVAL, "unit_t", d.extern_unit_t_selected);
    if (s.extern_unit_t_selected < 0 || s.extern_unit_t_selected > 7)
        s.extern_unit_t_selected = d.extern_unit_t_selected;
    s.ext_tf = QStringLiteral("F");
    s.ext_unit_string = QString::fromUtf8(unit_f[size_t(s.extern_unit_f_selected + 1)].text);
    s.ext_unit_factor = unit_f[size_t(s.extern_unit_f_selected + 1)].factor;

    s.qs_path = ini.read_string(S_QS, "Path", d.qs_path);
    s.qs_comment = ini.read_integer(S_QS, "Commentpath", d.qs_comment);
    s.qs_format = ini.read_integer(S_QS, "Format", d.qs_format);
    for (const QsKey &k : qs_keys)
        s.qs_config.*k.flag = ini.read_integer(S_QS, k.key, d.qs_config.*k.flag);

    s.results_database = ini.read_bool(S_DATABASE, "enable", d.results_database);
    s.results_database_type = ini.read_integer(S_DATABASE, "type", d.results_database_type);
    s.results_database_name = ini.read_string(S_DATABASE, "name", d.results_database_name);
    s.results_database_server = ini.read_string(S_DATABASE, "server", d.results_database_server);
    s.results_database_port = ini.read_integer(S_DATABASE, "port", d.results_database_port);
    s.results_database_username = ini.read_string(S_DATABASE, "username", d.results_database_username);
    s.results_database_password = unscramble_database_password(ini.read_string(S_DATABASE, "password", QString()));

    read_template_list(ini, QStringLiteral("template"), template_num, s.results_template_list);
    read_template_list(ini, QStringLiteral("graph_template"), template_graph_num, s.graph_template_list);

    // Main window: a maximised window is restored normal and maximised once
    // the message loop runs; a minimised one is not restored.
    const int W = env.desktop_width;
    const int H = env.desktop_height;
    int left = ini.read_integer(S_WINDOW, "left", d.window_left);
    int top = ini.read_integer(S_WINDOW, "top", d.window_top);
    // No window is wider or taller than a window system's coordinates reach;
    // with that bound the sums below cannot overflow whatever the file holds.
    constexpr int max_window_extent = 32767;
    s.window_width = std::clamp(ini.read_integer(S_WINDOW, "width", d.window_width), 0, max_window_extent);
    s.window_height = std::clamp(ini.read_integer(S_WINDOW, "height", d.window_height), 0, max_window_extent);
    s.window_state = ini.read_integer(S_WINDOW, "state", d.window_state);
    outcome.maximise = s.window_state == 2;
    if (left > W)
        left = W - s.window_width;
    if (top > H)
        top = H - s.window_height;
    s.window_left = left + s.window_width > W ? W - s.window_width : left;
    s.window_top = top + s.window_height > H ? H - s.window_height : top;
    s.window_left = std::max(s.window_left, 0);
    s.window_top = std::max(s.window_top, 0);

    s.cursor_left = fit_small_window(ini.read_integer(S_WINDOW, "cursor_left", d.cursor_left), W,
                                     env.cursor_window_width);
    s.cursor_top = fit_small_window(ini.read_integer(S_WINDOW, "cursor_top", d.cursor_top), H,
                                    env.cursor_window_height);
    s.values_left = fit_small_window(ini.read_integer(S_WINDOW, "values_left", d.values_left), W,
                                     env.values_window_width);
    s.values_top = fit_small_window(ini.read_integer(S_WINDOW, "values_top", d.values_top), H,
                                    env.values_window_height);
    s.values_visible = ini.read_bool(S_WINDOW, "values_visible", d.values_visible);

    if (env.reset_keys_held) {
        outcome.reset_applied = true;
        s.connect_type = d.connect_type;
        s.connect_usb_serial = d.connect_usb_serial;
        s.program_language = d.program_language;
        s.unit_selected = d.unit_selected;
        s.ip1 = d.ip1;
        s.ip2 = d.ip2;
        s.ip3 = d.ip3;
        s.ip4 = d.ip4;
        s.port = d.port;
        s.allow_supervisor_code = d.allow_supervisor_code;
        s.results_template_list.clear();
        s.graph_template_list.clear();
        s.window_left = 0;
        s.window_top = 0;
        s.window_width = d.window_width;
        s.window_height = d.window_height;
    }

    if (s.program_language == QStringLiteral("-")) {
        const auto exists = env.language_file_exists ? env.language_file_exists : [&env](const QString &language) {
            return QFileInfo::exists(env.program_folder + language + QStringLiteral(".lan"));
        };
        s.program_language = automatic_program_language(ui_language_number(env.ui_locale), exists);
    }
    return outcome;
}

void store_ini_values(IniFile &ini, const StationSettings &s)
{
    ini.write_integer(S_PROGRAM, "version", PRG_VERSION_NUM);
    ini.write_integer(S_CONNECTION, "connect_type", s.connect_type);
    ini.write_string(S_CONNECTION, "usb_serial", s.connect_usb_serial);
    ini.write_string(S_PROGRAM, "language", s.program_language);
    ini.write_integer(S_PROGRAM, "unit_selected", s.unit_selected);
    ini.write_bool(S_PROGRAM, "transmit_digital_in", s.transmit_digital_in);
    ini.write_integer(S_CONNECTION, "ip1", s.ip1);
    ini.write_integer(S_CONNECTION, "ip2", s.ip2);
    ini.write_integer(S_CONNECTION, "ip3", s.ip3);
    ini.write_integer(S_CONNECTION, "ip4", s.ip4);
    ini.write_integer(S_CONNECTION, "port", s.port);
    ini.write_integer(S_CONNECTION, "lan_graph", s.connect_lan_graph);
    ini.write_integer(S_CONNECTION, "lan_results", s.connect_lan_results);
    ini.write_integer(S_CONNECTION, "lan_graph_port", s.connect_graph_port);
    ini.write_integer(S_CONNECTION, "lan_results_port", s.connect_results_port);
    ini.write_integer(S_SECURITY, "disable_set", s.disable_set_button);
    ini.write_integer(S_EXPORT, "template_num", int(s.results_template_list.entries.size()));

    ini.write_integer(S_OPTIONS, "auto_connect", s.auto_connect);
    ini.write_integer(S_OPTIONS, "auto_graph", s.auto_graph);
    ini.write_integer(S_OPTIONS, "auto_results", s.auto_results);
    ini.write_integer(S_OPTIONS, "auto_save_graph", s.auto_save_graph);
    ini.write_integer(S_OPTIONS, "auto_save_results", s.auto_save_results);
    ini.write_integer(S_OPTIONS, "Excel_ask", s.excel_ask);
    ini.write_integer(S_OPTIONS, "PDF_create", s.pdf_create);
    ini.write_integer(S_OPTIONS, "PDF_ask", s.pdf_ask);
    ini.write_string(S_OPTIONS, "auto_save_graph_path", s.auto_save_graph_path);
    ini.write_string(S_OPTIONS, "auto_save_results_path", s.auto_save_results_path);
    ini.write_integer(S_OPTIONS, "start_graph_with_scancode", s.start_graph_with_scancode);
    ini.write_integer(S_OPTIONS, "start_result_with_scancode", s.start_result_with_scancode);
    ini.write_integer(S_OPTIONS, "visible_items_main", s.visible_values_main);
    ini.write_integer(S_OPTIONS, "visible_items_values", s.visible_values_values);
    ini.write_integer(S_OPTIONS, "visible_torque_units", s.visible_torque_units);
    ini.write_integer(S_OPTIONS, "visible_force_units", s.visible_force_units);
    ini.write_integer(S_OPTIONS, "play_ok_sound", s.play_ok_sound);
    ini.write_integer(S_OPTIONS, "play_not_ok_sound", s.play_not_ok_sound);
    ini.write_string(S_OPTIONS, "play_ok_file", s.play_ok_file);
    ini.write_string(S_OPTIONS, "play_not_ok_file", s.play_not_ok_file);
    ini.write_integer(S_OPTIONS, "play_min_sound", s.play_min_sound);
    ini.write_integer(S_OPTIONS, "play_max_sound", s.play_max_sound);
    ini.write_string(S_OPTIONS, "play_min_file", s.play_min_file);
    ini.write_string(S_OPTIONS, "play_max_file", s.play_max_file);
    ini.write_string(S_OPTIONS, "footswitch", s.footswitch);
    ini.write_integer(S_OPTIONS, "footswitch_mode", s.footswitch_mode);
    ini.write_integer(S_OPTIONS, "footswitch_kb_item", s.footswitch_kb_item);
    ini.write_integer(S_OPTIONS, "footswtich_kb_decimal", s.footswitch_kb_decimal);

    ini.write_integer(S_OPTION, "last_angle_selected", s.last_angle_selected);
    ini.write_bool(S_BARCODE, "enabled", s.barcode_enable);
    ini.write_integer(S_BARCODE, "port", s.barcode_port);

    ini.write_integer(S_OPTIONS, "enable_delete", s.enable_delete);
    ini.write_integer(S_OPTIONS, "enable_invalidate", s.enable_invalidate);
    ini.write_integer(S_OPTIONS, "export_invalidate", s.export_invalidate);
    ini.write_integer(S_OPTIONS, "enable_param_password", s.enable_param_password);
    ini.write_integer(S_OPTIONS, "enable_set_password", s.enable_set_password);
    ini.write_string(S_OPTIONS, "param_password", s.param_password);
    ini.write_string(S_OPTIONS, "dataexchange_path", s.dataexchange_path);

    for (int i = 0; i < RESULTS_VISIBLE_COUNT; ++i)
        ini.write_bool(S_OPTION, results_visible_key(i), s.results_visible[size_t(i)]);

    ini.write_bool(S_ANGLE, "enabled", s.external_angle);
    ini.write_integer(S_ANGLE, "port", s.angle_port);

    // The quotes keep leading and trailing blanks of the prefix through the
    // next reading, which strips blanks and then one pair of quotes.
    ini.write_string(S_BARCODE, "prefix", QStringLiteral("\"") + s.barcode_prefix + QStringLiteral("\""));
    ini.write_string(S_BARCODE, "parameter_path", s.bc_parameter_path);
    ini.write_string(S_BARCODE, "template_path", s.bc_template_path);
    ini.write_string(S_BARCODE, "excel_path", s.bc_excel_path);
    ini.write_bool(S_BARCODE, "template", s.bc_template);
    ini.write_bool(S_BARCODE, "parameter", s.bc_parameter);
    ini.write_bool(S_BARCODE, "excel", s.bc_excel);
    ini.write_bool(S_BARCODE, "use_cpk", s.use_cpk);
    ini.write_integer(S_BARCODE, "tab_after_scan", s.tab_after_scan);
    ini.write_string(S_BARCODE, "date_time_format", s.date_time_format);
    ini.write_bool(S_BARCODE, "force_toolno", s.force_scan_toolno);
    ini.write_bool(S_BARCODE, "force_toolname", s.force_scan_toolname);
    ini.write_bool(S_BARCODE, "force_batch", s.force_scan_batch);
    ini.write_bool(S_BARCODE, "force_comment", s.force_scan_comment);
    ini.write_integer(S_BARCODE, "export_cycles", s.export_cycles);
    ini.write_bool(S_BARCODE, "fix_template", s.fix_template);
    ini.write_string(S_BARCODE, "export_template", s.export_template);
    ini.write_string(S_BARCODE, "export_template_graph", s.export_template_graph);
    ini.write_bool(S_BARCODE, "auto_export_graph", s.auto_export_graph);
    ini.write_bool(S_BARCODE, "fix_template_graph", s.fix_template_graph);

    ini.write_bool(S_IVREL, "enabled", s.ivrel);
    ini.write_integer(S_IVREL, "connection", s.ivrel_connection);
    ini.write_integer(S_IVREL, "type", s.ivrel_type);
    ini.write_integer(S_IVREL, "port", s.ivrel_port);
    ini.write_integer(S_IVREL, "wait", s.ivrel_wait);
    ini.write_integer(S_IVREL, "UDPPort", s.ivrel_in_port);
    // Written only once set, so files without a controller address keep their form.
    if (!s.ivrel_address.isEmpty())
        ini.write_string(S_IVREL, "address", s.ivrel_address);

    ini.write_integer(S_OPTION, "Param_Read_Partno", s.config_read_partno);
    ini.write_integer(S_OPTION, "Param_Read_Partname", s.config_read_partname);
    ini.write_integer(S_OPTION, "Param_Read_Batch", s.config_read_batch);
    ini.write_integer(S_OPTION, "Param_Read_Comment", s.config_read_comment);
    ini.write_integer(S_OPTION, "Param_Clear_Values", s.config_clear_values);

    ini.write_integer(S_MERIVAL, "unit_f", s.extern_unit_f_selected);
    ini.write_integer(S_MERIVAL, "unit_t", s.extern_unit_t_selected);

    ini.write_string(S_QS, "Path", s.qs_path);
    ini.write_integer(S_QS, "Commentpath", s.qs_comment);
    ini.write_integer(S_QS, "Format", s.qs_format);
    for (const QsKey &k : qs_keys)
        ini.write_integer(S_QS, k.key, s.qs_config.*k.flag);

    ini.write_bool(S_DATABASE, "enable", s.results_database);
    ini.write_integer(S_DATABASE, "type", s.results_database_type);
    ini.write_string(S_DATABASE, "name", s.results_database_name);
    ini.write_string(S_DATABASE, "server", s.results_database_server);
    ini.write_integer(S_DATABASE, "port", s.results_database_port);
    ini.write_string(S_DATABASE, "username", s.results_database_username);
    ini.write_string(S_DATABASE, "password", scramble_database_password(s.results_database_password));

    write_template_list(ini, QStringLiteral("template"), s.results_template_list);
    ini.write_integer(S_EXPORT, "template_graph_num", int(s.graph_template_list.entries.size()));
    write_template_list(ini, QStringLiteral("graph_template"), s.graph_template_list);

    ini.write_integer(S_WINDOW, "left", s.window_left);
    ini.write_integer(S_WINDOW, "top", s.window_top);
    ini.write_integer(S_WINDOW, "height", s.window_height);
    ini.write_integer(S_WINDOW, "width", s.window_width);
    ini.write_integer(S_WINDOW, "state", s.window_state);
    ini.write_integer(S_WINDOW, "cursor_left", s.cursor_left);
    ini.write_integer(S_WINDOW, "cursor_top", s.cursor_top);
    ini.write_integer(S_WINDOW, "values_left", s.values_left);
    ini.write_integer(S_WINDOW, "values_top", s.values_top);
    ini.write_bool(S_WINDOW, "values_visible", s.values_visible);
}

QString connection_target_text(const StationSettings &s)
{
    if (s.connect_type == 0)
        return QStringLiteral("USB (") + s.connect_usb_serial + QStringLiteral(")");
    return QStringLiteral("LAN (%1.%2.%3.%4:%5)").arg(s.ip1).arg(s.ip2).arg(s.ip3).arg(s.ip4).arg(s.port);
}
