/*
 * Checks how station settings travel between an ini file and StationSettings, and what happens to
 * values the station cannot use. A typical test fills an IniFile in memory, calls
 * restore_ini_values with a made-up SettingsEnvironment and compares the fields; several then call
 * store_ini_values and compare keys or whole files byte for byte. Restoring also reports an
 * outcome: rejected values, a pending maximise, the older-file rule and the reset. Tests that need
 * real files create them under the test home folder first, because template paths and language
 * files are checked for existence. The last tests cover password scrambling, the connection text
 * and the settings file's path.
 */
#include "core/settings/database_password.h"
#include "core/platform/ini_file.h"
#include "core/texts/language_choice.h"
#include "core/settings/station_settings.h"
#include "core/values/external_channel.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A fixed desktop, locale and folder set, so results do not depend on the machine running the
// tests. Each caller gets its own copy and may change it, as the window and language tests do.
SettingsEnvironment test_environment()
{
    SettingsEnvironment env;
    env.program_folder = "/opt/brisvane/";
    env.documents_folder = "/home/operator/Documents";
    env.desktop_width = 1920;
    env.desktop_height = 1080;
    env.ui_locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    // Reports every language file as absent, so a language that has to be chosen at restore
    // becomes English.
    env.language_file_exists = [](const QString &) { return false; };
    return env;
}

// Folder with the files the fixture's template lists name.
QString fixture_folder()
{
    const QString dir = brisvane_test::test_home() + "/fixture";
    QDir().mkpath(dir);
    for (const char *name : {"results_a.xlsx", "results_b.xltx", "graph_a.xlsx"}) {
        QFile f(dir + "/" + name);
        // Opening for writing is enough to create the file; it stays empty, because the template
        // lists look at the name and at existence, not at the content.
        f.open(QIODevice::WriteOnly);
    }
    return dir;
}

// The fixture holds @DIR@ where a template path needs a folder. It is replaced by a folder that
// exists on this machine, and fixture_folder creates the files there too; without them restoring
// would drop the entries and the round trip would no longer match.
QByteArray fixture_bytes()
{
    QByteArray bytes = brisvane_test::read_file(brisvane_test::data_path("settings/every_key.ini"));
    bytes.replace("@DIR@", fixture_folder().toLocal8Bit());
    return bytes;
}

// Parses the bytes without giving the IniFile a path, so the tests using it compare only what is
// held in memory.
IniFile ini_from(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

} // namespace

TEST(SettingsStore, DefaultsAreWrittenInTheFileOrderAndForms)
{
    const SettingsEnvironment env = test_environment();
    StationSettings s = default_station_settings(env);
    s.program_language = "English"; // as the first start chooses it
    IniFile ini;
    store_ini_values(ini, s);
    // fromLatin1 turns each byte into one character, so this still compares byte for byte, order
    // and line ends included, while a failure prints as readable text.
    EXPECT_EQ(QString::fromLatin1(ini.to_bytes()).toStdString(),
              QString::fromLatin1(brisvane_test::read_file(brisvane_test::data_path("settings/defaults.ini")))
                  .toStdString());
}

TEST(SettingsRoundTrip, EveryKeyIsReadIntoItsFieldAndWrittenBackUnchanged)
{
    const QByteArray fixture = fixture_bytes();
    IniFile ini = ini_from(fixture);
    StationSettings s;
    const RestoreOutcome outcome = restore_ini_values(ini, s, test_environment());
    EXPECT_FALSE(outcome.old_file_rule);
    EXPECT_FALSE(outcome.maximise);
    EXPECT_FALSE(outcome.reset_applied);

    // A key that were not read would be written back with its default, so the
    // file would change; spot checks name the field behind some keys.
    store_ini_values(ini, s);
    EXPECT_EQ(QString::fromLatin1(ini.to_bytes()).toStdString(), QString::fromLatin1(fixture).toStdString());

    EXPECT_EQ(s.program_language, "English");
    EXPECT_EQ(s.unit_selected, 5);
    EXPECT_FALSE(s.transmit_digital_in);
    EXPECT_EQ(s.connect_usb_serial, "SN12345");
    EXPECT_EQ(s.connect_graph_port, 9100);
    EXPECT_EQ(s.disable_set_button, 1);
    EXPECT_EQ(s.allow_supervisor_code, 1);
    EXPECT_EQ(s.footswitch_kb_decimal, 1);
    EXPECT_EQ(s.visible_values_main, 7);
    EXPECT_EQ(s.barcode_prefix, "  AB ");
    EXPECT_EQ(s.bc_excel, false);
    EXPECT_EQ(s.force_scan_toolname, true);
    EXPECT_EQ(s.ivrel_in_port, 9004);
    EXPECT_EQ(s.extern_unit_f_selected, 4);
    EXPECT_EQ(s.extern_unit_t_selected, 6);
    // The stored index 4 picks lbf. The factor converts from newtons: 10 N x 0.22480902 gives
    // about 2.248 lbf.
    const ExternalChannel external = external_channel_at_start(s.extern_unit_f_selected);
    EXPECT_EQ(external.kind, 'F');
    EXPECT_EQ(external.unit_string, "lbf");
    EXPECT_DOUBLE_EQ(external.unit_factor, 0.22480902);
    EXPECT_EQ(s.qs_config.ang_f_trig, 0);
    EXPECT_EQ(s.results_database_password, "s3cret pw");
    EXPECT_EQ(s.results_database_port, 1433);
    // Flags 45 and 46 differ, so reading the list shifted by one place in either direction fails
    // here.
    EXPECT_FALSE(s.results_visible[0]);
    EXPECT_TRUE(s.results_visible[46]);
    EXPECT_FALSE(s.results_visible[45]);
    EXPECT_EQ(s.results_template_list.entries.size(), 2);
    EXPECT_EQ(s.results_template_list.selected, 1);
    EXPECT_EQ(s.graph_template_list.entries.size(), 1);
    EXPECT_EQ(s.window_left, 100);
    EXPECT_EQ(s.window_width, 1100);
    EXPECT_EQ(s.values_top, 250);
    EXPECT_TRUE(s.values_visible);

    // Into a fresh file the same values come out in the file's own order;
    // the key only an administrator writes and unknown keys are not among them.
    IniFile fresh;
    store_ini_values(fresh, s);
    QByteArray expected = fixture;
    // The removed text includes the line end, so the whole line goes and no blank line stays
    // behind. Both replacements do nothing if the fixture spells the line differently, and the
    // comparison below then fails.
    expected.replace("allow_supervisor=1\r\n", "");
    expected.replace("handwritten_note=kept as it is\r\n", "");
    // Everything from [ports] to the end of the fixture is cut, as a fresh file does not receive
    // it from the settings. New sections that the station writes must therefore stand before
    // [ports] in the fixture.
    expected.truncate(expected.indexOf("[ports]"));
    EXPECT_EQ(QString::fromLatin1(fresh.to_bytes()).toStdString(), QString::fromLatin1(expected).toStdString());
}

TEST(SettingsRestore, MissingFileGivesEveryDefault)
{
    // An IniFile with no keys stands for the missing file.
    IniFile ini;
    StationSettings s;
    s.connect_type = ConnectType::lan; // whatever the fields held, the file's defaults replace them
    s.auto_connect = 9;
    const SettingsEnvironment env = test_environment();
    restore_ini_values(ini, s, env);
    StationSettings expected = default_station_settings(env);
    // The plain defaults do not carry the chosen language, whereas restoring chooses one; with no
    // language file found that is English, so it is set by hand here.
    expected.program_language = "English";
    IniFile a, b;
    store_ini_values(a, s);
    store_ini_values(b, expected);
    // Comparing the stored form covers each setting that is written, but not a field that never
    // reaches the file.
    EXPECT_EQ(a.to_bytes(), b.to_bytes());
}

TEST(SettingsRestore, ValuesPastTheUnitTablesFallBackToTheirDefaults)
{
    struct Case {
        const char *unit_selected;
        const char *unit_f;
        const char *unit_t;
        int expected_selected;
        int expected_f;
        int expected_t;
    };
    // The accepted ends are 1 and 8 for unit_selected and 0 and 7 for the two external units. In
    // the first row 0, -1 and 8 each lie one step outside, giving the defaults 3, 0 and 0; text
    // such as abc also gives the default.
    const Case cases[] = {
        {"0", "-1", "8", 3, 0, 0}, {"9", "8", "-1", 3, 0, 0}, {"1", "0", "7", 1, 0, 7},
        {"8", "7", "0", 8, 7, 0},  {"-3", "99", "abc", 3, 0, 0},
    };
    for (const Case &c : cases) {
        IniFile ini;
        ini.write_string("Program", "unit_selected", c.unit_selected);
        ini.write_string("merival", "unit_f", c.unit_f);
        ini.write_string("merival", "unit_t", c.unit_t);
        // A file without a version counts as an old one, and restoring would then also apply the
        // older-file rule to its graph templates. Writing 31100 keeps that rule out of this and
        // the following tests.
        ini.write_integer("Program", "version", 31100);
        StationSettings s;
        restore_ini_values(ini, s, test_environment());
        EXPECT_EQ(s.unit_selected, c.expected_selected) << c.unit_selected;
        EXPECT_EQ(s.extern_unit_f_selected, c.expected_f) << c.unit_f;
        EXPECT_EQ(s.extern_unit_t_selected, c.expected_t) << c.unit_t;
    }
}

// Values a hand edit can leave outside what the station can use: a port cast
// to 16 bits (70000 became 4464), an address octet past 255. Each falls back
// to its default and is named.
TEST(SettingsRestore, ValuesOutsideTheirRangeFallBackToTheirDefaultsAndAreNamed)
{
    struct Case {
        const char *section;
        const char *key;
        const char *text;
        // A pointer to member lets one loop check a different field per row through s.*c.field.
        // Only int fields fit, so a setting of another type needs a test of its own.
        int StationSettings::*field;
        int expected;
        bool rejected;
    };
    // Rows come at the edges of each range: port 65535 is taken and 65536 refused, footswitch_mode
    // 3 is taken and 4 becomes 0. The rejected flag matters because the resulting number alone
    // does not tell whether a value was read or replaced.
    const Case cases[] = {
        {"connection", "port", "70000", &StationSettings::port, 10001, true},
        {"connection", "port", "0", &StationSettings::port, 10001, true},
        {"connection", "port", "65535", &StationSettings::port, 65535, false},
        {"connection", "port", "1", &StationSettings::port, 1, false},
        {"connection", "lan_graph_port", "-1", &StationSettings::connect_graph_port, 9000, true},
        {"connection", "lan_results_port", "65536", &StationSettings::connect_results_port, 9001, true},
        {"ivrel", "UDPPort", "100000", &StationSettings::ivrel_in_port, 9003, true},
        {"database_results", "port", "0", &StationSettings::results_database_port, 3306, true},
        {"connection", "ip3", "256", &StationSettings::ip3, 1, true},
        // Keys that choose among a few meanings take only those.
        {"options", "footswitch_mode", "3", &StationSettings::footswitch_mode, 3, false},
        {"options", "footswitch_mode", "4", &StationSettings::footswitch_mode, 0, true},
        {"options", "footswitch_mode", "-1", &StationSettings::footswitch_mode, 0, true},
        {"ivrel", "connection", "1", &StationSettings::ivrel_connection, 1, false},
        {"ivrel", "connection", "2", &StationSettings::ivrel_connection, 0, true},
        {"ivrel", "type", "1", &StationSettings::ivrel_type, 1, false},
        {"ivrel", "type", "2147483647", &StationSettings::ivrel_type, 0, true},
        {"database_results", "type", "1", &StationSettings::results_database_type, 1, false},
        {"database_results", "type", "5", &StationSettings::results_database_type, 0, true},
        {"database_results", "type", "-1", &StationSettings::results_database_type, 0, true},
    };
    for (const Case &c : cases) {
        IniFile ini;
        ini.write_integer("Program", "version", 31100);
        ini.write_string(c.section, c.key, c.text);
        StationSettings s;
        const RestoreOutcome outcome = restore_ini_values(ini, s, test_environment());
        EXPECT_EQ(s.*c.field, c.expected) << c.key << "=" << c.text;
        if (c.rejected) {
            // ASSERT ends the test here if the count is wrong, since first() on an empty list is
            // not allowed. The remaining rows are then not run.
            ASSERT_EQ(outcome.rejected.size(), 1) << c.key << "=" << c.text;
            // The message has to quote the key and the text as they stood in the file, for example
            // port=70000, so that the user can find the line.
            EXPECT_TRUE(outcome.rejected.first().contains(QString(c.key) + "=" + c.text)) << outcome.rejected.first().toStdString();
        } else {
            EXPECT_TRUE(outcome.rejected.isEmpty()) << c.key << "=" << c.text;
        }
    }
}

// 0 is USB and every other number LAN, decided once at reading: a hand-edited
// 2 once opened TCP but skipped the LAN stream set-up. LAN is written as 1.
TEST(SettingsRestore, ConnectionTypeIsUsbForZeroAndLanForAnyOtherNumber)
{
    const struct {
        const char *text;
        ConnectType expected;
    } cases[] = {{"0", ConnectType::usb}, {"1", ConnectType::lan}, {"2", ConnectType::lan},
                 {"-1", ConnectType::lan}, {"abc", ConnectType::usb}};
    for (const auto &c : cases) {
        IniFile ini;
        ini.write_integer("Program", "version", 31100);
        ini.write_string("connection", "connect_type", c.text);
        StationSettings s;
        const RestoreOutcome outcome = restore_ini_values(ini, s, test_environment());
        EXPECT_EQ(s.connect_type, c.expected) << c.text;
        // Unlike the ranged keys, no text is reported here: 2 and -1 simply mean LAN, and abc
        // quietly gives USB.
        EXPECT_TRUE(outcome.rejected.isEmpty()) << c.text;
        // Stored into the same IniFile, so the odd text is overwritten: a 2 is read as LAN and
        // leaves as 1. The fallback -1 below matches neither written number, so a key that was not
        // written would fail.
        store_ini_values(ini, s);
        EXPECT_EQ(ini.read_integer("connection", "connect_type", -1), int(c.expected)) << c.text;
    }
}

// The table names each key once, so a dialog can find the range of the key it edits.
TEST(SettingsKeyTable, EachKeyOnceAndFoundWithoutRegardToCase)
{
    QSet<QString> seen;
    for (const SettingKey &k : station_setting_keys()) {
        // Lower-cased because the lookup ignores case: two entries differing only in case would
        // compete for the same key, and a lookup could return just one of them.
        const QString name = (k.section + "/" + k.key).toLower();
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen.insert(name);
    }
    const SettingKey *port = find_setting_key("CONNECTION", "Port");
    // The pointer is dereferenced next, so the test must stop here if the key is not found.
    ASSERT_NE(port, nullptr);
    // An empty text means the value is acceptable; otherwise the function returns a description of
    // the problem. 65535 is the highest port, 70000 lies past it.
    EXPECT_EQ(setting_value_problem(*port, 65535), QString());
    EXPECT_FALSE(setting_value_problem(*port, 70000).isEmpty());
    EXPECT_EQ(find_setting_key("connection", "no_such_key"), nullptr);
}

TEST(SettingsRestore, ExternalChannelStartsAsForceInTheStoredUnit)
{
    const struct {
        int index;
        const char *unit;
        // Units per newton: 2 N shows as 2000 mN with factor 1000 and as 0.002 kN with factor
        // 0.001.
        double factor;
    } cases[] = {{0, "mN", 1000}, {2, "N", 1}, {3, "kN", 0.001}, {7, "kgf", 0.101971621}};
    for (const auto &c : cases) {
        IniFile ini;
        ini.write_integer("Program", "version", 31100);
        ini.write_integer("merival", "unit_f", c.index);
        // A torque index is stored as well, yet the channel must still start with kind F; the
        // stored unit_t does not decide the kind.
        ini.write_integer("merival", "unit_t", 3);
        StationSettings s;
        restore_ini_values(ini, s, test_environment());
        const ExternalChannel external = external_channel_at_start(s.extern_unit_f_selected);
        EXPECT_EQ(external.kind, 'F');
        EXPECT_EQ(external.unit_string, c.unit);
        EXPECT_DOUBLE_EQ(external.unit_factor, c.factor);
    }
}

TEST(SettingsRestore, NumbersInOtherFormsOrNotNumbersAtAll)
{
    // One text gathers the forms a hand edit may leave: hexadecimal with 0x or $, blanks around
    // the equals sign, a number in quotes, section and key names in other case, and bare line
    // feeds. Text that is no number and an empty value both give the default.
    IniFile ini = ini_from("[Program]\nversion=31100\n[Options]\nauto_connect=0x01\nauto_graph=abc\n"
                           "AUTO_RESULTS = $0\nexcel_ask=\n[Connection]\nPort=\"10005\"\n");
    StationSettings s;
    restore_ini_values(ini, s, test_environment());
    EXPECT_EQ(s.auto_connect, 1);
    EXPECT_EQ(s.auto_graph, 1);   // default
    EXPECT_EQ(s.auto_results, 0);
    EXPECT_EQ(s.excel_ask, 1);    // default
    EXPECT_EQ(s.port, 10005);
}

TEST(SettingsRestore, OlderFileLosesItsGraphTemplatesButKeepsResultsTemplates)
{
    const QString dir = fixture_folder();
    const QString file = brisvane_test::test_home() + "/older/Brisvane.ini";
    QDir().mkpath(brisvane_test::test_home() + "/older");
    QByteArray text = "[Program]\r\nversion=30305\r\n[export]\r\ntemplate_num=1\r\ntemplate1=@DIR@/results_a.xlsx\r\n"
                      "template_graph_num=2\r\ngraph_template1=@DIR@/graph_a.xlsx\r\ngraph_template2=x\r\n"
                      "graph_template99=y\r\ngraph_template100=z\r\n";
    text.replace("@DIR@", dir.toLocal8Bit());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    IniFile ini(file);
    StationSettings s;
    // Version 30305 is old enough to trigger the rule. It clears the graph template list but
    // leaves the results list alone.
    const RestoreOutcome outcome = restore_ini_values(ini, s, test_environment());
    EXPECT_TRUE(outcome.old_file_rule);
    EXPECT_TRUE(s.graph_template_list.entries.isEmpty());
    EXPECT_EQ(s.results_template_list.entries, QStringList{dir + "/results_a.xlsx"});

    // Changed on disk at once, before any close.
    QByteArray expected = "[Program]\r\nversion=30305\r\n[export]\r\ntemplate_num=1\r\ntemplate1=@DIR@/results_a.xlsx\r\n"
                          "template_graph_num=0\r\ngraph_template100=z\r\n";
    expected.replace("@DIR@", dir.toLocal8Bit());
    EXPECT_EQ(brisvane_test::read_file(file), expected);
}

// Counterpart of the test above: with the fixture's version the rule does not apply and the graph
// template survives.
TEST(SettingsRestore, CurrentFileKeepsBothTemplateLists)
{
    IniFile ini = ini_from(fixture_bytes());
    StationSettings s;
    restore_ini_values(ini, s, test_environment());
    EXPECT_EQ(s.results_template_list.entries.size(), 2);
    EXPECT_EQ(s.graph_template_list.entries.size(), 1);
}

TEST(SettingsRestore, FirstStartWritesTheOlderFileRuleAtOnce)
{
    // No folder or file is created here, so writing the rule's result has to create both. An empty
    // file has no version and therefore counts as old, and the zero count is all that gets
    // written.
    const QString file = brisvane_test::test_home() + "/first/Brisvane.ini";
    IniFile ini(file);
    StationSettings s;
    EXPECT_TRUE(restore_ini_values(ini, s, test_environment()).old_file_rule);
    EXPECT_EQ(brisvane_test::read_file(file), QByteArray("[export]\r\ntemplate_graph_num=0\r\n"));
}

TEST(SettingsRestore, TemplateListsTakeOnlyExistingFilesEndingInLowerCaseX)
{
    const QString dir = fixture_folder();
    // These two files really exist, so they can be refused only because of their endings.
    for (const char *name : {"upper.XLSX", "old.xls"}) {
        QFile f(dir + "/" + name);
        f.open(QIODevice::WriteOnly);
    }
    IniFile ini;
    ini.write_integer("Program", "version", 31100);
    // Of the six numbered slots, 2 and 3 have the wrong ending, 4 has no file and 5 has no key,
    // which leaves 1 and 6. A gap does not end the reading, and slot 7 is ignored because the
    // count stops at 6.
    ini.write_integer("export", "template_num", 6);
    ini.write_string("export", "template1", dir + "/results_a.xlsx");
    ini.write_string("export", "template2", dir + "/upper.XLSX");
    ini.write_string("export", "template3", dir + "/old.xls");
    ini.write_string("export", "template4", dir + "/missing.xlsx");
    // template5 absent
    ini.write_string("export", "template6", dir + "/results_b.xltx");
    ini.write_string("export", "template7", dir + "/results_a.xlsx"); // beyond template_num
    StationSettings s;
    restore_ini_values(ini, s, test_environment());
    EXPECT_EQ(s.results_template_list.entries, (QStringList{dir + "/results_a.xlsx", dir + "/results_b.xltx"}));
    EXPECT_EQ(s.results_template_list.selected, 1);

    // Dropped entries disappear from the file at the next close; numbers follow
    // the list and an empty entry gets no key of its own.
    s.results_template_list.entries.insert(1, QString());
    IniFile out;
    store_ini_values(out, s);
    EXPECT_EQ(out.read_integer("export", "template_num", -1), 3);
    EXPECT_EQ(out.read_string("export", "template1", {}), dir + "/results_a.xlsx");
    EXPECT_FALSE(out.value_exists("export", "template2"));
    EXPECT_EQ(out.read_string("export", "template3", {}), dir + "/results_b.xltx");
}

TEST(SettingsRestore, MainWindowIsFittedOntoTheDesktop)
{
    struct Case {
        int left, top, width, height, state;
        int W, H;
        int expected_left, expected_top;
        bool maximise;
        int expected_width = 0, expected_height = 0; // 0: as stored
    };
    // A window past the right or bottom edge is moved back by its own size: left 1000 with width
    // 1024 would end at 2024, so left becomes 1920 - 1024 = 896. Negative positions become 0, and
    // a size above the desktop is cut to it. On 800 x 600 the width 1024 becomes 800 with left 0,
    // and top becomes 600 - 550 = 50. Only state 2 asks for maximising.
    const Case cases[] = {
        {100, 50, 1024, 550, 0, 1920, 1080, 100, 50, false},
        {5000, 0, 1024, 550, 2, 1920, 1080, 1920 - 1024, 0, true},
        {1000, 700, 1024, 550, 0, 1920, 1080, 1920 - 1024, 1080 - 550, false},
        {0, 5000, 1024, 550, 1, 1920, 1080, 0, 1080 - 550, false},
        {-40, -10, 1024, 550, 0, 1920, 1080, 0, 0, false},
        {300, 100, 1024, 550, 0, 800, 600, 0, 50, false, 800, 0},
        // Larger than the desktop: the chart's paint buffers once took
        // gigabytes for 32767 x 32767 at every start.
        {0, 0, 1200, 550, 0, 800, 600, 0, 0, false, 800, 0},
        {0, 0, 32767, 32767, 0, 1920, 1080, 0, 0, false, 1920, 1080},
        {500, 300, 32767, 32767, 2, 1920, 1080, 0, 0, true, 1920, 1080},
    };
    for (const Case &c : cases) {
        IniFile ini;
        ini.write_integer("Program", "version", 31100);
        ini.write_integer("window", "left", c.left);
        ini.write_integer("window", "top", c.top);
        ini.write_integer("window", "width", c.width);
        ini.write_integer("window", "height", c.height);
        ini.write_integer("window", "state", c.state);
        SettingsEnvironment env = test_environment();
        env.desktop_width = c.W;
        env.desktop_height = c.H;
        StationSettings s;
        const RestoreOutcome outcome = restore_ini_values(ini, s, env);
        EXPECT_EQ(s.window_left, c.expected_left) << c.left << "," << c.top;
        EXPECT_EQ(s.window_top, c.expected_top) << c.left << "," << c.top;
        EXPECT_EQ(s.window_width, c.expected_width ? c.expected_width : c.width);
        EXPECT_EQ(s.window_height, c.expected_height ? c.expected_height : c.height);
        EXPECT_EQ(outcome.maximise, c.maximise);
    }
}

TEST(SettingsRestore, MeasuresFarBeyondAnyDesktopAreClamped)
{
    // The extreme ints catch a fit that adds or subtracts carelessly: left + width, as in
    // 2147483647 + 1024, does not fit in an int, and signed overflow is undefined in C++.
    constexpr int big = std::numeric_limits<int>::max();
    constexpr int small = std::numeric_limits<int>::min();
    struct Case {
        const char *key;
        int value;
    };
    for (const Case &c : {Case{"width", big}, Case{"height", big}, Case{"left", big}, Case{"top", big},
                          Case{"left", small}, Case{"top", small}, Case{"width", -5}, Case{"height", small},
                          Case{"cursor_left", big}, Case{"values_top", small}}) {
        IniFile ini;
        ini.write_integer("Program", "version", 31100);
        ini.write_integer("window", "width", 1024);
        ini.write_integer("window", "height", 550);
        // Written after the two ordinary sizes, so a row for width or height replaces one of them
        // and the other measure stays normal.
        ini.write_integer("window", c.key, c.value);
        StationSettings s;
        restore_ini_values(ini, s, test_environment());
        // Checks only bounds, not exact places. For cursor_left and values_top this shows just
        // that a wild value there leaves the main window within the desktop.
        EXPECT_GE(s.window_width, 0) << c.key << "=" << c.value;
        EXPECT_LE(s.window_width, 1920) << c.key << "=" << c.value;
        EXPECT_GE(s.window_height, 0) << c.key << "=" << c.value;
        EXPECT_LE(s.window_height, 1080) << c.key << "=" << c.value;
        EXPECT_GE(s.window_left, 0) << c.key << "=" << c.value;
        EXPECT_LE(s.window_left, 1920) << c.key << "=" << c.value;
        EXPECT_GE(s.window_top, 0) << c.key << "=" << c.value;
        EXPECT_LE(s.window_top, 1080) << c.key << "=" << c.value;
    }
}

TEST(SettingsRestore, HugeTemplateCountReadsTheListedTemplatesOnly)
{
    const QString dir = fixture_folder();
    IniFile ini;
    ini.write_integer("Program", "version", 31100);
    // Counting up to this number one key at a time would take far too long, so reading has to go
    // by the keys that are present.
    ini.write_integer("export", "template_num", std::numeric_limits<int>::max());
    ini.write_integer("export", "template_graph_num", std::numeric_limits<int>::max());
    // Written before template2 on purpose: the result must follow the numbers, 2 then 9, and not
    // the order in the file.
    ini.write_string("export", "template9", dir + "/results_b.xltx");
    ini.write_string("export", "template2", dir + "/results_a.xlsx");
    // If template02 were taken for number 2, it would clash with template2 or bring in results_b a
    // second time.
    ini.write_string("export", "template02", dir + "/results_b.xltx"); // not a key the station writes
    ini.write_string("export", "graph_template1", dir + "/graph_a.xlsx");
    StationSettings s;
    restore_ini_values(ini, s, test_environment());
    EXPECT_EQ(s.results_template_list.entries, (QStringList{dir + "/results_a.xlsx", dir + "/results_b.xltx"}));
    EXPECT_EQ(s.graph_template_list.entries, (QStringList{dir + "/graph_a.xlsx"}));
}

TEST(SettingsRestore, CursorAndValuesWindowsComeBackFromBeyondTheFarEdgeOnly)
{
    IniFile ini;
    ini.write_integer("Program", "version", 31100);
    ini.write_integer("window", "cursor_left", 3000);
    ini.write_integer("window", "cursor_top", -50);
    ini.write_integer("window", "values_left", -20);
    ini.write_integer("window", "values_top", 2000);
    SettingsEnvironment env = test_environment();
    // The sizes of these two windows come from the environment, not from the ini file. They are
    // needed to move a window back: 1920 - 300 = 1620 for the cursor window and 1080 - 200 = 880
    // for the values window.
    env.cursor_window_width = 300;
    env.values_window_height = 200;
    StationSettings s;
    restore_ini_values(ini, s, env);
    EXPECT_EQ(s.cursor_left, 1920 - 300);
    // Negative positions are kept for these windows, whereas the main window is moved to 0.
    EXPECT_EQ(s.cursor_top, -50);
    EXPECT_EQ(s.values_left, -20);
    EXPECT_EQ(s.values_top, 1080 - 200);
}

TEST(SettingsRestore, ResetKeysRestoreConnectionLanguageUnitTemplatesAndWindowInMemoryOnly)
{
    const QByteArray fixture = fixture_bytes();
    IniFile ini = ini_from(fixture);
    // A second parse of the same bytes serves as reference; comparing both through to_bytes shows
    // that the reset itself writes nothing into the IniFile.
    IniFile untouched = ini_from(fixture);
    SettingsEnvironment env = test_environment();
    env.reset_keys_held = true;
    // Only the German file exists, and the locale is German for Austria, so the new choice must
    // come out as Deutsch.
    env.language_file_exists = [](const QString &name) { return name == "Deutsch"; };
    env.ui_locale = QLocale(QLocale::German, QLocale::Austria);
    StationSettings s;
    const RestoreOutcome outcome = restore_ini_values(ini, s, env);
    EXPECT_TRUE(outcome.reset_applied);
    EXPECT_EQ(ini.to_bytes(), untouched.to_bytes());

    EXPECT_EQ(s.connect_type, ConnectType::usb);
    EXPECT_EQ(s.connect_usb_serial, "*");
    EXPECT_EQ(s.program_language, "Deutsch"); // reset to "-", then chosen anew
    EXPECT_EQ(s.unit_selected, 3);
    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // the commas inside would split the macro's arguments.
    EXPECT_EQ((std::array{s.ip1, s.ip2, s.ip3, s.ip4, s.port}), (std::array{192, 168, 1, 250, 10001}));
    EXPECT_EQ(s.allow_supervisor_code, 0);
    EXPECT_TRUE(s.results_template_list.entries.isEmpty());
    EXPECT_EQ(s.results_template_list.selected, -1);
    EXPECT_TRUE(s.graph_template_list.entries.isEmpty());
    EXPECT_EQ((std::array{s.window_left, s.window_top, s.window_width, s.window_height}),
              (std::array{0, 0, 1024, 550}));
    // Everything else stays as read.
    EXPECT_EQ(s.connect_lan_graph, 1);
    EXPECT_EQ(s.auto_connect, 2);
    EXPECT_EQ(s.barcode_prefix, "  AB ");
    EXPECT_EQ(s.cursor_left, 300);

    // The writer never touches allow_supervisor: the administrator's 1 survives.
    store_ini_values(ini, s);
    EXPECT_EQ(ini.read_integer("Security", "allow_supervisor", 0), 1);
    // The emptied template list reaches the IniFile only now, through the store. Until then the
    // reset lives in the fields alone.
    EXPECT_EQ(ini.read_integer("export", "template_num", -1), 0);
}

TEST(SettingsRestore, ResetKeysKeepAPendingMaximise)
{
    IniFile ini;
    ini.write_integer("Program", "version", 31100);
    ini.write_integer("window", "state", 2);
    SettingsEnvironment env = test_environment();
    env.reset_keys_held = true;
    StationSettings s;
    // The reset puts the window's place and size back, but state 2 from the file still has to be
    // reported as a maximise.
    EXPECT_TRUE(restore_ini_values(ini, s, env).maximise);
}

TEST(SettingsLanguage, ChosenLanguageWithoutItsFileBecomesEnglishAndIsKept)
{
    SettingsEnvironment env = test_environment();
    env.ui_locale = QLocale(QLocale::French, QLocale::Switzerland);
    // With no function set, restoring looks for the language file in program_folder itself.
    env.language_file_exists = nullptr; // look beside the program
    QDir().mkpath(brisvane_test::test_home() + "/program");
    // The closing slash is needed because file names are appended directly, as in the path of
    // Francais.lan below.
    env.program_folder = brisvane_test::test_home() + "/program/";

    IniFile ini;
    ini.write_integer("Program", "version", 31100);
    ini.write_string("Program", "language", "-");
    StationSettings s;
    restore_ini_values(ini, s, env);
    EXPECT_EQ(s.program_language, "English");
    // Stored into a separate IniFile so that the first one keeps its dash. Otherwise English would
    // count as already chosen and the second restore would not look for Francais.lan.
    IniFile out;
    store_ini_values(out, s);
    EXPECT_EQ(out.read_string("program", "language", {}), "English");

    QFile lan(env.program_folder + "Francais.lan");
    ASSERT_TRUE(lan.open(QIODevice::WriteOnly));
    lan.close();
    restore_ini_values(ini, s, env);
    EXPECT_EQ(s.program_language, "Francais");

    // A language already set is never chosen again.
    ini.write_string("Program", "language", "Espanol");
    restore_ini_values(ini, s, env);
    EXPECT_EQ(s.program_language, "Espanol");
}

TEST(SettingsBarcodePrefix, BlanksSurviveThroughTheQuotes)
{
    StationSettings s;
    s.barcode_prefix = "  AB ";
    IniFile ini;
    store_ini_values(ini, s);
    // The line ends on both sides pin the complete line, so the two leading blanks and the
    // trailing one must stand inside the quotes.
    EXPECT_TRUE(ini.to_bytes().contains("\r\nprefix=\"  AB \"\r\n"));
    StationSettings back;
    restore_ini_values(ini, back, test_environment());
    EXPECT_EQ(back.barcode_prefix, "  AB ");
}

TEST(SettingsDatabasePassword, ScrambledAsHundredHexDigitsAndReadBack)
{
    // The samples cover the empty password, a single character, a blank in the middle, exactly 50
    // characters and letters outside ASCII.
    for (const QString &password : {QString(), QString("a"), QString("s3cret pw"), QString(50, QChar('z')),
                                    QString::fromUtf8("Grüße")}) {
        const QString hex = scramble_database_password(password);
        // The field holds 50 bytes of two digits each, so the text is always 100 long, even for an
        // empty password.
        EXPECT_EQ(hex.size(), 100);
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(unscramble_database_password(hex), password) << password.toStdString();
    }
    // Neither an empty text nor one that is not hexadecimal causes a failure; both are read as no
    // password.
    EXPECT_EQ(unscramble_database_password(QString()), QString());
    EXPECT_EQ(unscramble_database_password("zz"), QString());
    // Longer than the field: the first 50 characters are kept.
    EXPECT_EQ(unscramble_database_password(scramble_database_password(QString(60, QChar('q')))),
              QString(50, QChar('q')));
    // Blanks at the ends do not survive, as the file's rule says.
    EXPECT_EQ(unscramble_database_password(scramble_database_password("  pw  ")), "pw");
}

TEST(SettingsDatabasePassword, CryptPasswordUndoesItself)
{
    password_type p{};
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 7 + 1);
    // Without this check a function that returns its input unchanged would also pass the next
    // line.
    EXPECT_NE(CryptPassword(p), p);
    EXPECT_EQ(CryptPassword(CryptPassword(p)), p);
}

TEST(SettingsDatabasePassword, EmptyAndAbsentBothGiveTheEmptyPassword)
{
    StationSettings s;
    // Set to something first, so that an empty result proves restoring has replaced the field. The
    // same is done again before the second restore.
    s.results_database_password = "x";
    IniFile absent;
    restore_ini_values(absent, s, test_environment());
    EXPECT_TRUE(s.results_database_password.isEmpty());

    IniFile written;
    store_ini_values(written, s);
    // An empty password is still stored as the full 100 digits, so the second half reads a
    // scrambled empty password and not an empty value.
    EXPECT_EQ(written.read_string("database_results", "password", {}).size(), 100);
    s.results_database_password = "x";
    restore_ini_values(written, s, test_environment());
    EXPECT_TRUE(s.results_database_password.isEmpty());
}

TEST(SettingsStatusPanel, ShowsTheConnectionTarget)
{
    StationSettings s;
    // The type is left at its default, USB, so the serial number is the target shown. Once the
    // type is LAN the serial stays in the field but the text uses the address and port.
    s.connect_usb_serial = "A12";
    EXPECT_EQ(connection_target_text(s), "USB (A12)");
    s.connect_type = ConnectType::lan;
    s.ip1 = 10;
    s.ip2 = 0;
    s.ip3 = 0;
    s.ip4 = 7;
    s.port = 502;
    EXPECT_EQ(connection_target_text(s), "LAN (10.0.0.7:502)");
}

TEST(SettingsFilePlace, FolderAndFileAreNamedAfterTheProgramFile)
{
    const QString base = settings_base_name();
    // This is the name of the running test program, so renaming the test's build target means
    // changing the text here.
    EXPECT_EQ(base, "settings_station_settings_test");
    // The base name is used twice, as folder and as file name. The test reads XDG_CONFIG_HOME
    // itself, so the variable has to be set when it runs.
    EXPECT_EQ(settings_file_path(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/" + base + "/" + base + ".ini");
}
