/*
 * Loads the station's settings from the ini file and writes them back, driven by one table that
 * ties a section and key to a member of StationSettings with its range, stored form and reset
 * mark. Restoring first drops the graph templates of an old file, then reads the table's keys,
 * fits the windows to the desktop, applies a requested reset and last settles an automatic
 * language; each step relies on the ones before. Storing walks the same table the other way.
 * Reading, writing and resetting share field_of, which turns a table entry into a typed pointer.
 */
#include "core/settings/station_settings.h"

#include "core/settings/database_password.h"
#include "core/settings/access_codes.h"
#include "core/peripherals/foot_switch.h"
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

#include <type_traits>

namespace {

// Files of versions before 3.03.06 kept graph templates the current graph
// export cannot use; their list is dropped once.
constexpr int first_version_with_graph_templates = 30306;
// Upper end of the numbered keys the drop step deletes: graph_template1 to graph_template99. A
// higher number would stay in the file, but the count is set to 0 in the same step and
// read_template_list ignores numbers above the count.
constexpr int old_graph_template_keys = 99;

const QString S_PROGRAM = QStringLiteral("Program");
const QString S_CONNECTION = QStringLiteral("connection");
const QString S_SECURITY = QStringLiteral("Security");
const QString S_EXPORT = QStringLiteral("export");
const QString S_OPTIONS = QStringLiteral("options");
// A section of its own beside "options": it holds the last angle, the visible result columns and
// the Param_ switches. Joining the two names would leave the values stored under one of them
// unread.
const QString S_OPTION = QStringLiteral("option");
const QString S_BARCODE = QStringLiteral("barcode");
const QString S_ANGLE = QStringLiteral("Angle");
const QString S_IVREL = QStringLiteral("ivrel");
const QString S_MERIVAL = QStringLiteral("merival");
const QString S_QS = QStringLiteral("QS");
const QString S_DATABASE = QStringLiteral("database_results");
const QString S_WINDOW = QStringLiteral("window");

// A template entry is kept only when it names an existing file whose name
// ends in a lower-case "x" (".xlsx", ".xltx" and the like).
bool usable_template(const QString &path)
{
    // The ending is compared with case, so an existing report.xlsx passes while report.XLSX and
    // report.xls are dropped. Existence is tested at each load, so a template on a drive that is
    // absent at that moment is missing from the list, and storing these settings then writes the
    // list without it.
    return !path.isEmpty() && path.endsWith(QChar('x')) && QFileInfo::exists(path);
}

void read_template_list(const IniFile &ini, const QString &prefix, int count, TemplateList &list)
{
    // The count comes from the file and may be anything; only the numbered
    // keys that are there are visited, in the order of their numbers.
    std::set<int> numbers;
    // A key counts only if nothing but a number follows the prefix. With the prefix "template",
    // the key template_num from the same section leaves "_num" and fails the conversion, and
    // graph_template1 does not start with the prefix at all.
    ini.for_each_value(S_EXPORT, [&](QStringView key, QStringView) {
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            return;
        bool ok = false;
        const QStringView digits = key.mid(prefix.size());
        const int n = digits.toInt(&ok);
        // Comparing with the number's own text turns away spellings such as 01 or +1, which toInt
        // accepts but which differ from the key name built below. The upper bound skips leftovers
        // of a longer list: with a stored count of 3, template4 is ignored.
        if (ok && n >= 1 && n <= count && digits == QString::number(n))
            numbers.insert(n);
    });
    list.clear();
    for (const int i : numbers) {
        const QString entry = ini.read_string(S_EXPORT, prefix + QString::number(i), QString());
        if (!usable_template(entry))
            continue;
        list.entries.append(entry);
        // The selection moves along with each kept entry and so ends on the last usable one. If
        // keys 1, 2 and 3 are present and the file named by 2 is gone, the list has two entries
        // and selected is 1.
        list.selected = int(list.entries.size()) - 1;
    }
}

// write_key stores the list's size as the count before calling this, and the reader needs that
// count to accept the numbers. Keys left from a longer list are not deleted here; they lie above
// the new count and are passed over on reading.
void write_template_list(IniFile &ini, const QString &prefix, const TemplateList &list)
{
    // The numbers follow the list positions; an empty entry gets no key.
    for (qsizetype i = 0; i < list.entries.size(); ++i) {
        if (!list.entries.at(i).isEmpty())
            ini.write_string(S_EXPORT, prefix + QString::number(i + 1), IniFile::text_that_reads_back_as(list.entries.at(i)));
    }
}

// A stored position beyond the desktop's far edge moves back so that the
// window ends at the edge; there is no lower bound for these small windows.
int fit_small_window(int position, int desktop_extent, int window_extent)
{
    // Only the start position is compared. On a desktop 1920 wide with a window of 300, a stored
    // 2000 becomes 1620, while 1900 stays as it is. The subtraction runs in 64 bits so that
    // extreme extents do not overflow in it.
    return position > desktop_extent ? int(int64_t(desktop_extent) - window_extent) : position;
}

} // namespace

// Fills in the folders, the locale and the language lookup only. The desktop extents, the sizes of
// the small windows and the reset flag keep their initial values here, so the caller has to set
// them before restore_ini_values uses them.
SettingsEnvironment default_settings_environment()
{
    SettingsEnvironment env;
    // Qt can tell the program's folder only while an application object exists; without one the
    // current folder stands in for it.
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // default_station_settings appends bare file names such as okay.wav to this folder, so it has
    // to end in a slash. The test avoids a doubled slash when the program lies in a root folder.
    if (!folder.endsWith(QChar('/')))
        folder += QChar('/');
    env.program_folder = folder;
    env.documents_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    env.ui_locale = system_ui_locale();
    // Where the language loader looks, so the choice never names a file it cannot find.
    env.language_file_exists = [](const QString &language) { return !find_language_file(language).isEmpty(); };
    return env;
}

// The program file's name without a trailing .exe, in whatever case that is written. The fixed
// name is used when there is no application object or nothing is left of the name, so the result
// is never empty and can serve as both folder and file name.
QString settings_base_name()
{
    QString name = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                                : QString();
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.isEmpty() ? QStringLiteral("Brisvane") : name;
}

// The base name appears twice, as folder and as file: a program called station.exe gets
// station/station.ini below the user's configuration folder. A renamed copy of the program
// therefore has settings of its own. The path is only put together here; no folder is created.
QString settings_file_path()
{
    const QString base = settings_base_name();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QChar('/') + base + QChar('/')
           + base + QStringLiteral(".ini");
}

// Supplies the values that depend on the environment; members not set here keep the initial values
// of StationSettings. The result serves twice in restore_ini_values, as the fallback for absent or
// out-of-range entries and as the source of a reset.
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

namespace {

// An empty text is a code that is not set; a clear code of an older file is
// kept hashed from now on.
QString stored_code(const QString &from_file)
{
    return from_file.isEmpty() ? QString() : stored_access_code(from_file);
}

// Port 0 is excluded because in TCP and UDP it stands for no particular port; 65535 is the largest
// value of the 16-bit port field.
constexpr int any_port_min = 1;
constexpr int any_port_max = 65535;
constexpr int octet_max = 255;
// Both tables of the unit buttons have entries 1..8; the external channel's
// unit tables are indexed 0..7.
constexpr int unit_button_count = 8;

// Joins several lambdas into one callable, so that std::visit picks the lambda by the type held. A
// variant type that no lambda accepts is a compile error, so a new kind of field has to be handled
// at each visit.
template <class... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang before 17).
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

// The key table as written out: one line per key, in file order.
std::vector<SettingKey> build_setting_keys()
{
    using S = StationSettings;
    std::vector<SettingKey> t;
    // The returned reference points into the vector and may dangle after the next push_back. Marks
    // such as reset or form must therefore be set before another key is added, as the lines below
    // do.
    auto add = [&t](const QString &section, const QString &key, SettingField field) -> SettingKey & {
        t.push_back(SettingKey{section, key, field});
        return t.back();
    };
    // Both bounds belong to the allowed range. For int fields they limit the value itself; for the
    // hashed codes, which are texts, checked_code applies them to the round count.
    auto ranged = [&add](const QString &section, const QString &key, SettingField field, int min, int max) -> SettingKey & {
        SettingKey &k = add(section, key, field);
        k.min = min;
        k.max = max;
        return k;
    };

    // Has no member behind it: read_key leaves it alone and write_key puts in the running
    // program's number. restore_ini_values reads the stored number by itself, before it goes
    // through the table.
    add(S_PROGRAM, "version", VersionStamp{});
    add(S_PROGRAM, "language", &S::program_language).reset = true;
    ranged(S_PROGRAM, "unit_selected", &S::unit_selected, 1, unit_button_count).reset = true;
    add(S_PROGRAM, "transmit_digital_in", &S::transmit_digital_in);

    // Needs no range, since read_key turns each number other than 0 into LAN instead of rejecting
    // it.
    add(S_CONNECTION, "connect_type", &S::connect_type).reset = true;
    add(S_CONNECTION, "usb_serial", &S::connect_usb_serial).reset = true;
    ranged(S_CONNECTION, "ip1", &S::ip1, 0, octet_max).reset = true;
    ranged(S_CONNECTION, "ip2", &S::ip2, 0, octet_max).reset = true;
    ranged(S_CONNECTION, "ip3", &S::ip3, 0, octet_max).reset = true;
    ranged(S_CONNECTION, "ip4", &S::ip4, 0, octet_max).reset = true;
    ranged(S_CONNECTION, "port", &S::port, any_port_min, any_port_max).reset = true;
    add(S_CONNECTION, "lan_graph", &S::connect_lan_graph);
    add(S_CONNECTION, "lan_results", &S::connect_lan_results);
    ranged(S_CONNECTION, "lan_graph_port", &S::connect_graph_port, any_port_min, any_port_max);
    ranged(S_CONNECTION, "lan_results_port", &S::connect_results_port, any_port_min, any_port_max);

    add(S_SECURITY, "disable_set", &S::disable_set_button);
    // This key is read but never written, so storing leaves the entry in the file untouched. The
    // reset mark works on the value in memory alone.
    SettingKey &supervisor = add(S_SECURITY, "allow_supervisor", &S::allow_supervisor_code);
    supervisor.form = KeyForm::read_only;
    supervisor.reset = true;
    // The range of an access code is that of the round count its hash names.
    ranged(S_SECURITY, "service_code", &S::service_code, access_code_rounds_min, access_code_rounds_max).form =
        KeyForm::hashed;
    ranged(S_SECURITY, "supervisor_code", &S::supervisor_code, access_code_rounds_min, access_code_rounds_max).form =
        KeyForm::hashed;
    add(S_SECURITY, "pin_key", &S::pin_key);

    // The key itself holds the number of entries; the entries stand beside it in the same section
    // as template1, template2 and so on, or graph_template1 and so on for the graph list.
    add(S_EXPORT, "template_num", TemplateListKeys{&S::results_template_list, "template"}).reset = true;
    add(S_EXPORT, "template_graph_num", TemplateListKeys{&S::graph_template_list, "graph_template"}).reset = true;

    add(S_OPTIONS, "auto_connect", &S::auto_connect);
    add(S_OPTIONS, "auto_graph", &S::auto_graph);
    add(S_OPTIONS, "auto_results", &S::auto_results);
    add(S_OPTIONS, "auto_save_graph", &S::auto_save_graph);
    add(S_OPTIONS, "auto_save_results", &S::auto_save_results);
    add(S_OPTIONS, "Excel_ask", &S::excel_ask);
    add(S_OPTIONS, "PDF_create", &S::pdf_create);
    add(S_OPTIONS, "PDF_ask", &S::pdf_ask);
    add(S_OPTIONS, "auto_save_graph_path", &S::auto_save_graph_path);
    add(S_OPTIONS, "auto_save_results_path", &S::auto_save_results_path);
    add(S_OPTIONS, "start_graph_with_scancode", &S::start_graph_with_scancode);
    add(S_OPTIONS, "start_result_with_scancode", &S::start_result_with_scancode);
    add(S_OPTIONS, "visible_items_main", &S::visible_values_main);
    add(S_OPTIONS, "visible_items_values", &S::visible_values_values);
    add(S_OPTIONS, "visible_torque_units", &S::visible_torque_units);
    add(S_OPTIONS, "visible_force_units", &S::visible_force_units);
    add(S_OPTIONS, "play_ok_sound", &S::play_ok_sound);
    add(S_OPTIONS, "play_not_ok_sound", &S::play_not_ok_sound);
    add(S_OPTIONS, "play_ok_file", &S::play_ok_file);
    add(S_OPTIONS, "play_not_ok_file", &S::play_not_ok_file);
    add(S_OPTIONS, "play_min_sound", &S::play_min_sound);
    add(S_OPTIONS, "play_max_sound", &S::play_max_sound);
    add(S_OPTIONS, "play_min_file", &S::play_min_file);
    add(S_OPTIONS, "play_max_file", &S::play_max_file);
    add(S_OPTIONS, "footswitch", &S::footswitch);
    // The range takes footswitch_input_0 as the lowest mode and footswitch_keyboard as the
    // highest. A mode numbered beyond either end would be rejected on reading until the bounds
    // here follow.
    ranged(S_OPTIONS, "footswitch_mode", &S::footswitch_mode, footswitch_input_0, footswitch_keyboard);
    add(S_OPTIONS, "footswitch_kb_item", &S::footswitch_kb_item);
    // Reading and writing both use this spelling of the key. With any other spelling, a value
    // already stored would no longer be found and the default would apply.
    add(S_OPTIONS, "footswtich_kb_decimal", &S::footswitch_kb_decimal);
    add(S_OPTIONS, "enable_delete", &S::enable_delete);
    add(S_OPTIONS, "enable_invalidate", &S::enable_invalidate);
    add(S_OPTIONS, "export_invalidate", &S::export_invalidate);
    add(S_OPTIONS, "enable_param_password", &S::enable_param_password);
    add(S_OPTIONS, "enable_set_password", &S::enable_set_password);
    ranged(S_OPTIONS, "param_password", &S::param_password, access_code_rounds_min, access_code_rounds_max).form =
        KeyForm::hashed;
    add(S_OPTIONS, "dataexchange_path", &S::dataexchange_path);

    add(S_OPTION, "last_angle_selected", &S::last_angle_selected);
    // One key per result column, results_visible0 upwards. The loop bound also guards field_of,
    // which indexes results_visible with this number without a check of its own.
    for (int i = 0; i < RESULTS_VISIBLE_COUNT; ++i)
        add(S_OPTION, QStringLiteral("results_visible") + QString::number(i), ResultsVisibleColumn{i});
    add(S_OPTION, "Param_Read_Partno", &S::config_read_partno);
    add(S_OPTION, "Param_Read_Partname", &S::config_read_partname);
    add(S_OPTION, "Param_Read_Batch", &S::config_read_batch);
    add(S_OPTION, "Param_Read_Comment", &S::config_read_comment);
    add(S_OPTION, "Param_Clear_Values", &S::config_clear_values);

    add(S_BARCODE, "enabled", &S::barcode_enable);
    add(S_BARCODE, "port", &S::barcode_port);
    add(S_BARCODE, "prefix", &S::barcode_prefix).form = KeyForm::quoted;
    add(S_BARCODE, "parameter_path", &S::bc_parameter_path);
    add(S_BARCODE, "template_path", &S::bc_template_path);
    add(S_BARCODE, "excel_path", &S::bc_excel_path);
    add(S_BARCODE, "template", &S::bc_template);
    add(S_BARCODE, "parameter", &S::bc_parameter);
    add(S_BARCODE, "excel", &S::bc_excel);
    add(S_BARCODE, "use_cpk", &S::use_cpk);
    add(S_BARCODE, "tab_after_scan", &S::tab_after_scan);
    add(S_BARCODE, "date_time_format", &S::date_time_format);
    add(S_BARCODE, "force_toolno", &S::force_scan_toolno);
    add(S_BARCODE, "force_toolname", &S::force_scan_toolname);
    add(S_BARCODE, "force_batch", &S::force_scan_batch);
    add(S_BARCODE, "force_comment", &S::force_scan_comment);
    add(S_BARCODE, "export_cycles", &S::export_cycles);
    add(S_BARCODE, "fix_template", &S::fix_template);
    add(S_BARCODE, "export_template", &S::export_template);
    add(S_BARCODE, "export_template_graph", &S::export_template_graph);
    add(S_BARCODE, "auto_export_graph", &S::auto_export_graph);
    add(S_BARCODE, "fix_template_graph", &S::fix_template_graph);

    add(S_ANGLE, "enabled", &S::external_angle);
    add(S_ANGLE, "port", &S::angle_port);

    add(S_IVREL, "enabled", &S::ivrel);
    // The settings page offers COM port (0) and UDP (1), and the two telegram types.
    ranged(S_IVREL, "connection", &S::ivrel_connection, 0, 1);
    ranged(S_IVREL, "type", &S::ivrel_type, 0, 1);
    add(S_IVREL, "port", &S::ivrel_port);
    add(S_IVREL, "wait", &S::ivrel_wait);
    ranged(S_IVREL, "UDPPort", &S::ivrel_in_port, any_port_min, any_port_max);
    add(S_IVREL, "address", &S::ivrel_address).form = KeyForm::omitted_when_empty;

    ranged(S_MERIVAL, "unit_f", &S::extern_unit_f_selected, 0, unit_button_count - 1);
    ranged(S_MERIVAL, "unit_t", &S::extern_unit_t_selected, 0, unit_button_count - 1);

    add(S_QS, "Path", &S::qs_path);
    add(S_QS, "Commentpath", &S::qs_comment);
    add(S_QS, "Format", &S::qs_format);
    // The flags sit in the nested qs_config, which a member pointer of StationSettings cannot
    // reach into. QsFlag carries a pointer into the inner struct instead, and field_of applies it
    // to s.qs_config.
    add(S_QS, "X_max_torque", QsFlag{&qs_config_t::max_torque});
    add(S_QS, "X_min_torque", QsFlag{&qs_config_t::min_torque});
    add(S_QS, "X_avg_torque", QsFlag{&qs_config_t::avg_torque});
    add(S_QS, "X_angle", QsFlag{&qs_config_t::angle});
    add(S_QS, "X_max_speed", QsFlag{&qs_config_t::max_speed});
    add(S_QS, "X_min_speed", QsFlag{&qs_config_t::min_speed});
    add(S_QS, "X_avg_speed", QsFlag{&qs_config_t::avg_speed});
    add(S_QS, "X_max_power", QsFlag{&qs_config_t::max_power});
    add(S_QS, "X_min_power", QsFlag{&qs_config_t::min_power});
    add(S_QS, "X_avg_power", QsFlag{&qs_config_t::avg_power});
    add(S_QS, "X_max_ext", QsFlag{&qs_config_t::max_ext});
    add(S_QS, "X_min_ext", QsFlag{&qs_config_t::min_ext});
    add(S_QS, "X_avg_ext", QsFlag{&qs_config_t::avg_ext});
    add(S_QS, "X_ang_from_trig", QsFlag{&qs_config_t::ang_f_trig});

    add(S_DATABASE, "enable", &S::results_database);
    // MySQL (0) or Microsoft SQL Server (1).
    ranged(S_DATABASE, "type", &S::results_database_type, 0, 1);
    add(S_DATABASE, "name", &S::results_database_name);
    add(S_DATABASE, "server", &S::results_database_server);
    ranged(S_DATABASE, "port", &S::results_database_port, any_port_min, any_port_max);
    add(S_DATABASE, "username", &S::results_database_username);
    // Only the file holds the scrambled form: read_key unscrambles the value and write_key
    // scrambles it again, so the member itself holds the plain text.
    add(S_DATABASE, "password", &S::results_database_password).form = KeyForm::scrambled;

    // The main window goes back to the desktop's top left corner in its
    // default size on a reset.
    add(S_WINDOW, "left", &S::window_left).reset = true;
    add(S_WINDOW, "top", &S::window_top).reset = true;
    add(S_WINDOW, "height", &S::window_height).reset = true;
    add(S_WINDOW, "width", &S::window_width).reset = true;
    add(S_WINDOW, "state", &S::window_state);
    add(S_WINDOW, "cursor_left", &S::cursor_left);
    add(S_WINDOW, "cursor_top", &S::cursor_top);
    add(S_WINDOW, "values_left", &S::values_left);
    add(S_WINDOW, "values_top", &S::values_top);
    add(S_WINDOW, "values_visible", &S::values_visible);
    return t;
}

// The field a key holds, as a pointer of its value type (const with `Settings`).
template <class Settings>
auto field_of(Settings &s, const SettingField &field)
{
    constexpr bool is_const = std::is_const_v<Settings>;
    using Int = std::conditional_t<is_const, const int, int>;
    using Bool = std::conditional_t<is_const, const bool, bool>;
    using Text = std::conditional_t<is_const, const QString, QString>;
    using List = std::conditional_t<is_const, const TemplateList, TemplateList>;
    using Connect = std::conditional_t<is_const, const ConnectType, ConnectType>;
    using Ref = std::variant<std::monostate, Int *, Bool *, Text *, List *, Connect *>;
    // The pointer refers into s and is valid as long as s is. The kind of field in the key alone
    // decides which alternative comes back, so the same key applied to the settings and to the
    // defaults gives matching types; the std::get calls on the defaults below depend on that.
    return std::visit(overloaded{
                          [&](int StationSettings::*m) -> Ref { return &(s.*m); },
                          [&](bool StationSettings::*m) -> Ref { return &(s.*m); },
                          [&](QString StationSettings::*m) -> Ref { return &(s.*m); },
                          [&](ConnectType StationSettings::*m) -> Ref { return &(s.*m); },
                          [&](ResultsVisibleColumn c) -> Ref { return &s.results_visible[size_t(c.index)]; },
                          [&](QsFlag q) -> Ref { return &(s.qs_config.*q.flag); },
                          [&](TemplateListKeys l) -> Ref { return &(s.*l.list); },
                          [&](VersionStamp) -> Ref { return std::monostate{}; },
                      },
                      field);
}

// std::get throws if the key is not a template list, so this may be called only where field_of has
// given a TemplateList, as in read_key and write_key.
QString entry_prefix(const SettingKey &key) { return QString::fromLatin1(std::get<TemplateListKeys>(key.field).entry_prefix); }

// A hashed code whose round count lies outside the key's range would stall
// every check; it is dropped (not set, so it matches nothing) and named.
QString checked_code(const SettingKey &key, const QString &from_file, RestoreOutcome &outcome)
{
    // The conversion comes first, so the range test sees the form that will be kept. A code for
    // which no round count can be told, such as one that is not set, passes through as it is.
    const QString code = stored_code(from_file);
    const std::optional<int> rounds = access_code_rounds(code);
    if (!rounds || (*rounds >= key.min && *rounds <= key.max))
        return code;
    outcome.rejected.append(QStringLiteral("[%1] %2: a round count of %3 is outside %4..%5")
                                .arg(key.section, key.key)
                                .arg(*rounds)
                                .arg(key.min)
                                .arg(key.max));
    return QString();
}

void read_key(const IniFile &ini, const SettingKey &key, StationSettings &s, const StationSettings &d,
              RestoreOutcome &outcome)
{
    std::visit(overloaded{
                   [](std::monostate) {},
                   [&](int *value) {
                       // The fallback comes from the same key applied to the defaults, and it
                       // serves both an absent entry and one out of range.
                       const int fallback = *std::get<const int *>(field_of(d, key.field));
                       *value = ini.read_integer(key.section, key.key, fallback);
                       // A value out of range is replaced by the default, not moved to the nearest
                       // bound: ip1=300 is reported as outside 0..255 and the default octet is
                       // used. The remaining keys are still read.
                       if (const QString problem = setting_value_problem(key, *value); !problem.isEmpty()) {
                           outcome.rejected.append(problem);
                           *value = fallback;
                       }
                   },
                   [&](bool *value) {
                       *value = ini.read_bool(key.section, key.key, *std::get<const bool *>(field_of(d, key.field)));
                   },
                   [&](QString *value) {
                       // Scrambled and hashed entries are read with an empty fallback instead of
                       // the default setting, because a default would be plain text and would be
                       // run through the conversion as if it came from the file.
                       if (key.form == KeyForm::scrambled)
                           *value = unscramble_database_password(ini.read_string(key.section, key.key, QString()));
                       else if (key.form == KeyForm::hashed)
                           *value = checked_code(key, ini.read_string(key.section, key.key, QString()), outcome);
                       else
                           *value = ini.read_string(key.section, key.key, *std::get<const QString *>(field_of(d, key.field)));
                   },
                   [&](TemplateList *list) {
                       // An absent count reads as 0, which gives an empty list even if numbered
                       // entries are present.
                       read_template_list(ini, entry_prefix(key), ini.read_integer(key.section, key.key, 0), *list);
                   },
                   [&](ConnectType *value) {
                       const int fallback = int(*std::get<const ConnectType *>(field_of(d, key.field)));
                       *value = ini.read_integer(key.section, key.key, fallback) == 0 ? ConnectType::usb : ConnectType::lan;
                   },
               },
               field_of(s, key.field));
}

void write_key(IniFile &ini, const SettingKey &key, const StationSettings &s)
{
    // Has to come before the visit, because by then the field is just a text or a flag and would
    // be written like the others.
    if (key.form == KeyForm::read_only)
        return;
    // field_of gives nothing for the version, so the visit below would write nothing. Stamping the
    // file here is also what keeps restore_ini_values from dropping the graph templates again at
    // the next start, provided the number is not below its limit.
    if (std::holds_alternative<VersionStamp>(key.field)) {
        ini.write_integer(key.section, key.key, PRG_VERSION_NUM);
        return;
    }
    std::visit(overloaded{
                   [](std::monostate) {},
                   [&](const int *value) { ini.write_integer(key.section, key.key, *value); },
                   [&](const bool *value) { ini.write_bool(key.section, key.key, *value); },
                   [&](const QString *value) {
                       // Names each form and has no default branch, so compilers that check
                       // switches over enums can warn when a form is added. The read_only label is
                       // there for that completeness only; such keys have already returned above.
                       switch (key.form) {
                       case KeyForm::quoted:
                           // Reading strips blanks and then one pair of quotes.
                           ini.write_string(key.section, key.key, QStringLiteral("\"") + *value + QStringLiteral("\""));
                           break;
                       case KeyForm::scrambled:
                           ini.write_string(key.section, key.key, scramble_database_password(*value));
                           break;
                       case KeyForm::omitted_when_empty:
                           if (!value->isEmpty())
                               ini.write_string(key.section, key.key, IniFile::text_that_reads_back_as(*value));
                           break;
                       case KeyForm::plain:
                       case KeyForm::hashed:
                       case KeyForm::read_only:
                           // A folder named with enclosing blanks comes back as it was.
                           ini.write_string(key.section, key.key, IniFile::text_that_reads_back_as(*value));
                           break;
                       }
                   },
                   [&](const TemplateList *list) {
                       // The count includes empty entries although they get no key. For three
                       // entries with an empty second one the count is 3 and only the numbers 1
                       // and 3 are written; the reader finds those two and closes the gap.
                       ini.write_integer(key.section, key.key, int(list->entries.size()));
                       write_template_list(ini, entry_prefix(key), *list);
                   },
                   [&](const ConnectType *value) { ini.write_integer(key.section, key.key, int(*value)); },
               },
               field_of(s, key.field));
}

// Copies the default over the value for this one key and leaves the file alone. Template lists are
// emptied without looking at the defaults. The caller selects the keys marked for reset; no test
// for the mark is made here.
void reset_key(const SettingKey &key, StationSettings &s, const StationSettings &d)
{
    std::visit(overloaded{
                   [](std::monostate) {},
                   [&](int *value) { *value = *std::get<const int *>(field_of(d, key.field)); },
                   [&](bool *value) { *value = *std::get<const bool *>(field_of(d, key.field)); },
                   [&](QString *value) { *value = *std::get<const QString *>(field_of(d, key.field)); },
                   [&](TemplateList *list) { list->clear(); },
                   [&](ConnectType *value) { *value = *std::get<const ConnectType *>(field_of(d, key.field)); },
               },
               field_of(s, key.field));
}

} // namespace

const std::vector<SettingKey> &station_setting_keys()
{
    // Built at the first call and not changed afterwards, so pointers to its entries stay valid
    // until the program ends. The section names are namespace-scope objects of this file, so a
    // call from another file's static initialiser could come before they are constructed.
    static const std::vector<SettingKey> keys = build_setting_keys();
    return keys;
}

// Ignores case in both names, and a key is found only within its own section: "port" exists in
// several. Returns null when the table has no such entry.
const SettingKey *find_setting_key(const QString &section, const QString &key)
{
    for (const SettingKey &k : station_setting_keys()) {
        if (k.section.compare(section, Qt::CaseInsensitive) == 0 && k.key.compare(key, Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

// Finds the entry, and with it the range, of an int member. Only members the table holds directly
// are found; the Q-DAS flags are wrapped in QsFlag and the connection type has a type of its own,
// so neither matches.
const SettingKey *find_setting_key(int StationSettings::*field)
{
    for (const SettingKey &k : station_setting_keys()) {
        const auto *held = std::get_if<int StationSettings::*>(&k.field);
        if (held && *held == field)
            return &k;
    }
    return nullptr;
}

// An empty text means the value is acceptable, both bounds included. Otherwise the text names the
// entry, for example "[connection] port=70000 is outside 1..65535". Nothing is changed here; the
// caller decides what replaces the value.
QString setting_value_problem(const SettingKey &key, int value)
{
    if (value >= key.min && value <= key.max)
        return {};
    return QStringLiteral("[%1] %2=%3 is outside %4..%5").arg(key.section, key.key).arg(value).arg(key.min).arg(key.max);
}

RestoreOutcome restore_ini_values(IniFile &ini, StationSettings &s, const SettingsEnvironment &env)
{
    RestoreOutcome outcome;
    const StationSettings d = default_station_settings(env);

    // A file without a version entry, a new one included, reads as 0 and takes the path for old
    // files too.
    const int version = ini.read_integer(S_PROGRAM, "version", 0);
    if (version < first_version_with_graph_templates) {
        outcome.old_file_rule = true;
        // This has to happen before the table is read, because reading template_graph_num would
        // otherwise take the old templates into the list.
        ini.write_integer(S_EXPORT, "template_graph_num", 0);
        for (int n = 1; n <= old_graph_template_keys; ++n)
            ini.delete_key(S_EXPORT, QStringLiteral("graph_template") + QString::number(n));
        // Written at once, as the profile functions would; a failure leaves
        // the file as it was and reading goes on.
        ini.save();
    }

    // From here on each table entry has its value from the file or a default, which the window,
    // reset and language steps below build on.
    for (const SettingKey &key : station_setting_keys())
        read_key(ini, key, s, d, outcome);

    // Main window: a maximised window is restored normal and maximised once
    // the message loop runs; a minimised one is not restored.
    const int W = env.desktop_width;
    const int H = env.desktop_height;
    // No window is larger than the desktop: the chart's paint buffers follow
    // the window's size, and a hand-edited 32767 x 32767 would take gigabytes
    // at every start. With that bound the sums below cannot overflow either.
    s.window_width = std::clamp(s.window_width, 0, std::max(W, 0));
    s.window_height = std::clamp(s.window_height, 0, std::max(H, 0));
    outcome.maximise = s.window_state == 2;
    // A position beyond the desktop is brought back before any sum is formed. With a stored left
    // of 2147483647, adding the width first would overflow; after this step the left edge is at
    // most W.
    if (s.window_left > W)
        s.window_left = W - s.window_width;
    if (s.window_top > H)
        s.window_top = H - s.window_height;
    // Catches a window that starts on the desktop but reaches past its edge. With W = 1920 and a
    // width of 800, a left of 1500 would end at 2300 and becomes 1120. A width of 2500 was cut to
    // 1920 above, so its left becomes 0.
    if (s.window_left + s.window_width > W)
        s.window_left = W - s.window_width;
    if (s.window_top + s.window_height > H)
        s.window_top = H - s.window_height;
    // The steps above look only at the far edges; a negative stored position, such as -200, is
    // dealt with here and becomes 0.
    s.window_left = std::max(s.window_left, 0);
    s.window_top = std::max(s.window_top, 0);

    // The settings hold no size for the cursor and values windows, so their extents come from the
    // environment.
    s.cursor_left = fit_small_window(s.cursor_left, W, env.cursor_window_width);
    s.cursor_top = fit_small_window(s.cursor_top, H, env.cursor_window_height);
    s.values_left = fit_small_window(s.values_left, W, env.values_window_width);
    s.values_top = fit_small_window(s.values_top, H, env.values_window_height);

    // Comes after the reading, which would otherwise overwrite the defaults again. Keys without
    // the reset mark keep what the file gave them, and the file itself changes only when the
    // settings are stored.
    if (env.reset_keys_held) {
        outcome.reset_applied = true;
        for (const SettingKey &key : station_setting_keys()) {
            if (key.reset)
                reset_key(key, s, d);
        }
    }

    // A single dash asks for an automatic choice. Testing it after the reset means that a language
    // set back to "-" is settled as well. The chosen name replaces the dash in s, so storing s
    // afterwards writes that name.
    if (s.program_language == QStringLiteral("-")) {
        // Without a lookup from the environment, a language counts as present if the program
        // folder has a .lan file of that name. This lambda holds env by reference, so it must not
        // outlive this call.
        const auto exists = env.language_file_exists ? env.language_file_exists : [&env](const QString &language) {
            return QFileInfo::exists(env.program_folder + language + QStringLiteral(".lan"));
        };
        s.program_language = automatic_program_language(ui_language_number(env.ui_locale), exists);
    }
    return outcome;
}

// Passes the values to ini in table order and does not call save(); that is left to the caller.
void store_ini_values(IniFile &ini, const StationSettings &s)
{
    for (const SettingKey &key : station_setting_keys())
        write_key(ini, key, s);
}
// Names the target of the selected connection type only: the serial number for USB, or the four
// address parts and the port for LAN. With no serial number set the text is "USB ()".
QString connection_target_text(const StationSettings &s)
{
    if (s.connect_type == ConnectType::usb)
        return QStringLiteral("USB (") + s.connect_usb_serial + QStringLiteral(")");
    return QStringLiteral("LAN (%1.%2.%3.%4:%5)").arg(s.ip1).arg(s.ip2).arg(s.ip3).arg(s.ip4).arg(s.port);
}
