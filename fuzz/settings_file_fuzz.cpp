// The station's settings file, read at start-up and written back at close.
#include "core/platform/ini_file.h"
#include "core/settings/station_settings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 2);
    IniFile ini(fuzz::write_file(QStringLiteral("Brisvane.ini"), input));
    ini.load();
    SettingsEnvironment env;
    env.program_folder = fuzz::private_folder() + "/";
    env.documents_folder = fuzz::private_folder();
    env.reset_keys_held = choice == 1;
    env.language_file_exists = [](const QString &language) { return language == QLatin1String("Deutsch"); };
    StationSettings settings;
    restore_ini_values(ini, settings, env);
    store_ini_values(ini, settings);
    ini.to_bytes();
    return 0;
}
