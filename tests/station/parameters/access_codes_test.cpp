// Access levels: hashed codes, the keyed PIN, the level of a confirmed text,
// the delay after wrong entries and what each level opens.
#include "core/settings/access_codes.h"
#include "parameters/access_levels.h"

#include "core/platform/ini_file.h"
#include "core/settings/station_settings.h"

#include <QPasswordDigestor>
#include <gtest/gtest.h>

TEST(AccessCodes, StoredCodesAreSaltedHashesThatMatchOnlyTheirText)
{
    const QString a = hash_access_code("4711");
    const QString b = hash_access_code("4711");
    EXPECT_NE(a, b); // salted
    // The hash's random hex may hold the digits anywhere; the clear text is
    // never a value of its own.
    EXPECT_TRUE(is_hashed_access_code(a));
    EXPECT_FALSE(a.split(QLatin1Char('$')).contains("4711"));
    EXPECT_TRUE(access_code_matches(a, "4711"));
    EXPECT_FALSE(access_code_matches(a, "4712"));
    EXPECT_FALSE(access_code_matches(a, ""));
    // Not set, or a clear text where a hash belongs: nothing matches.
    EXPECT_FALSE(access_code_matches("", ""));
    EXPECT_FALSE(access_code_matches("4711", "4711"));
    EXPECT_FALSE(access_code_matches("pbkdf2-sha256$1$zz$00", "x"));
    // An older file's clear password is taken once and kept hashed.
    const QString upgraded = stored_access_code("9876");
    EXPECT_TRUE(is_hashed_access_code(upgraded));
    EXPECT_TRUE(access_code_matches(upgraded, "9876"));
    EXPECT_EQ(stored_access_code(upgraded), upgraded);
}

TEST(AccessCodes, PinIsKeyedAndTiedToTheSerialNumber)
{
    const QString pin = generate_pin("SIM000000001", "firm key");
    EXPECT_EQ(pin.size(), 6);
    EXPECT_EQ(generate_pin("SIM000000001", "firm key"), pin);
    EXPECT_NE(generate_pin("SIM000000002", "firm key"), pin);
    EXPECT_NE(generate_pin("SIM000000001", "other key"), pin);
    EXPECT_TRUE(generate_pin("SIM000000001", "").isEmpty());
    EXPECT_TRUE(generate_pin("", "firm key").isEmpty());
}

TEST(AccessCodes, LevelOfAConfirmedText)
{
    AccessSecrets s;
    s.param_password = hash_access_code("1111");
    s.service_code = hash_access_code("2222");
    s.supervisor_code = hash_access_code("3333");
    s.pin_key = "k";
    const QString pin = generate_pin("SN0000000001", "k");
    struct Case {
        const char *name;
        QString pass;
        int allow;
        QString serial;
        int level;
        bool supervisor_code;
    };
    const Case cases[] = {
        {"nothing", "", 0, "SN0000000001", 0, false},
        {"user password", "1111", 0, "", 1, false},
        {"service code", "2222", 0, "", 2, false},
        {"supervisor code allowed", "3333", 1, "", 3, true},
        {"supervisor code not allowed", "3333", 0, "", 0, false},
        {"pin of the connected sensor", pin, 0, "SN0000000001", 3, false},
        {"pin without a sensor", pin, 0, "", 0, false},
        {"letter case counts", pin.toLower(), 0, "SN0000000001", pin == pin.toLower() ? 3 : 0, false},
    };
    for (const Case &c : cases) {
        s.allow_supervisor_code = c.allow;
        const AccessMatch m = access_level_of(c.pass, s, c.serial);
        EXPECT_EQ(m.level, c.level) << c.name;
        EXPECT_EQ(m.supervisor_code, c.supervisor_code) << c.name;
    }
    // A user password equal to the service code gives the higher level; an
    // empty user password is met by an empty text.
    s.param_password = hash_access_code("2222");
    EXPECT_EQ(access_level_of("2222", s, "").level, 2);
    s.param_password = hash_access_code("");
    EXPECT_EQ(access_level_of("", s, "").level, 1);
}

TEST(AccessCodes, WrongEntriesSlowFurtherTries)
{
    ManualClock clock;
    EntryThrottle throttle(clock);
    throttle.record(true);
    throttle.record(true);
    EXPECT_EQ(throttle.wait_ms(), 0);
    throttle.record(true);
    EXPECT_EQ(throttle.wait_ms(), 1000);
    clock.advance(1000);
    EXPECT_EQ(throttle.wait_ms(), 0);
    throttle.record(true);
    EXPECT_EQ(throttle.wait_ms(), 2000);
    clock.advance(2000);
    throttle.record(true);
    EXPECT_EQ(throttle.wait_ms(), 4000);
    for (int i = 0; i < 30; ++i)
        throttle.record(true);
    EXPECT_EQ(throttle.wait_ms(), 300000); // at most five minutes
    throttle.record(false);
    EXPECT_EQ(throttle.wait_ms(), 0);
    EXPECT_EQ(throttle.wrong_in_a_row(), 0);
}

TEST(AccessLevels, WhatEachLevelOpens)
{
    struct Case {
        int level;
        int enable_param_password, enable_set_password;
        bool connected, ctrl_alt, supervisor_code;
        AccessView expected;
    };
    //                                       subpages set   calib  items  edit   master
    const Case cases[] = {
        {0, 0, 0, true, false, false, {true, false, false, true, false, false}},
        {0, 1, 1, false, false, false, {false, false, false, true, false, false}},
        {0, 0, 0, false, false, false, {true, true, false, true, false, false}},
        {1, 1, 1, false, false, false, {true, true, false, true, false, false}},
        {2, 0, 0, true, false, false, {true, false, true, false, false, false}},
        {2, 0, 0, true, true, false, {true, false, true, true, false, false}},
        {3, 0, 0, true, false, false, {true, false, true, false, true, false}},
        {3, 0, 0, true, false, true, {true, false, true, false, true, true}},
        {3, 0, 0, false, true, true, {true, true, false, true, true, true}},
    };
    for (const Case &c : cases) {
        const AccessView v = access_view({c.level, c.enable_param_password, c.enable_set_password, c.connected,
                                          c.ctrl_alt, c.supervisor_code});
        const auto row = [](const AccessView &a) {
            return std::array<bool, 6>{a.parameter_sub_pages_enabled, a.settings_enabled, a.calibration_shown,
                                       a.calibration_items_visible, a.calibration_editing_enabled,
                                       a.master_language_visible};
        };
        EXPECT_EQ(row(v), row(c.expected)) << "level " << c.level << " connected " << c.connected;
    }
}

TEST(AccessCodes, SettingsFileKeepsCodesHashedAndTakesAnOlderClearPasswordOnce)
{
    SettingsEnvironment env;
    env.program_folder = "/opt/brisvane/";
    env.documents_folder = "/home/operator/Documents";
    env.desktop_width = 1920;
    env.desktop_height = 1080;
    env.language_file_exists = [](const QString &) { return false; };
    IniFile ini;
    ini.parse("[Program]\r\nversion=31100\r\n[Security]\r\nservice_code=2468\r\n[options]\r\nparam_password=9876\r\n");
    StationSettings s;
    restore_ini_values(ini, s, env);
    EXPECT_TRUE(access_code_matches(s.param_password, "9876"));
    EXPECT_TRUE(access_code_matches(s.service_code, "2468"));
    EXPECT_TRUE(s.supervisor_code.isEmpty()); // not set: nothing opens level 3 by code
    store_ini_values(ini, s);
    const QByteArray written = ini.to_bytes();
    // No key holds a clear code (the hashes' random hex may hold the digits).
    for (const char *clear : {"=9876\r\n", "=2468\r\n", "=9876\n", "=2468\n"})
        EXPECT_FALSE(written.contains(clear)) << written.toStdString();
    EXPECT_TRUE(access_code_matches(ini.read_string("options", "param_password", {}), "9876"));
}

namespace {

// A stored code of `rounds` rounds, made independently of the station's own hashing.
QString code_with_rounds(const QString &clear, int rounds)
{
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, clear.toUtf8(), salt, rounds, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

} // namespace

// A hand-edited round count of 10,000,000 stalled every connect, where the
// station checks the codes: a count beyond the bound matches nothing, and
// reading the settings file drops such a code and names it.
TEST(AccessCodes, RoundCountsBeyondTheBoundMatchNothingAndTheSettingsFileDropsThem)
{
    const struct {
        int rounds;
        bool accepted;
    } cases[] = {{1, true}, {4096, true}, {access_code_rounds_max, true}, {access_code_rounds_max + 1, false}};
    for (const auto &c : cases) {
        const QString code = code_with_rounds("4711", c.rounds);
        EXPECT_EQ(access_code_rounds(code), c.rounds);
        EXPECT_EQ(access_code_matches(code, "4711"), c.accepted) << c.rounds;
    }
    // Too costly to compute here; the count alone refuses it.
    const QString stalling = "pbkdf2-sha256$10000000$00112233445566778899aabbccddeeff$" + QString(64, QChar('0'));
    EXPECT_FALSE(access_code_matches(stalling, "4711"));
    EXPECT_FALSE(access_code_rounds("pbkdf2-sha256$many$00$00").has_value());
    EXPECT_FALSE(access_code_rounds("4711").has_value());

    SettingsEnvironment env;
    env.documents_folder = "/home/operator/Documents";
    env.language_file_exists = [](const QString &) { return false; };
    IniFile ini;
    ini.parse("[Program]\r\nversion=31100\r\n[Security]\r\nservice_code=" + code_with_rounds("2468", 4096).toLatin1() +
              "\r\nsupervisor_code=" + stalling.toLatin1() + "\r\n[options]\r\nparam_password=" +
              stalling.toLatin1() + "\r\n");
    StationSettings s;
    const RestoreOutcome outcome = restore_ini_values(ini, s, env);
    EXPECT_TRUE(access_code_matches(s.service_code, "2468"));
    EXPECT_TRUE(s.supervisor_code.isEmpty());
    EXPECT_TRUE(s.param_password.isEmpty());
    ASSERT_EQ(outcome.rejected.size(), 2) << outcome.rejected.join('\n').toStdString();
    EXPECT_EQ(outcome.rejected[0], "[Security] supervisor_code: a round count of 10000000 is outside 1..100000");
    EXPECT_EQ(outcome.rejected[1], "[options] param_password: a round count of 10000000 is outside 1..100000");
}
