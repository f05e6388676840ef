// The station's settings file, read at start-up and written back at close;
// what it writes reads back as the same settings.
#include "core/platform/ini_file.h"
#include "core/platform/windows1252.h"
#include "core/settings/station_settings.h"
#include "fuzz_input.h"

namespace {

const QByteArray utf8_bom("\xEF\xBB\xBF");

// Settings as the file gives them, and the file the station writes from them.
QByteArray read_and_store(IniFile &ini, const SettingsEnvironment &env)
{
    StationSettings settings;
    restore_ini_values(ini, settings, env);
    store_ini_values(ini, settings);
    return ini.to_bytes();
}

// Every line ends in CR LF, as the files the station writes.
bool crlf_text(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // Bit 0: the reset keys are held; bit 1: the documents folder has a name
    // that Windows-1252 cannot hold.
    const int choice = fuzz::take_choice(input, 4);

    // Reading and writing alone change nothing of a Windows-1252 file with CR LF line ends.
    IniFile plain;
    plain.parse(input);
    if (!input.startsWith(utf8_bom) && crlf_text(input))
        fuzz::require(plain.to_bytes() == input, "an untouched file is written back byte for byte");

    SettingsEnvironment env;
    env.program_folder = fuzz::private_folder() + "/";
    env.documents_folder = fuzz::private_folder() + (choice & 2 ? QString::fromUtf8("/Łódź Документы") : QString());
    env.reset_keys_held = choice & 1;
    env.language_file_exists = [](const QString &language) { return language == QLatin1String("Deutsch"); };

    IniFile ini(fuzz::write_file(QStringLiteral("Brisvane.ini"), input));
    ini.load();
    const QByteArray saved = read_and_store(ini, env);

    IniFile again;
    again.parse(saved);
    fuzz::require(read_and_store(again, env) == saved, "the settings written read back as the same settings");

    const bool folders_fit = from_windows1252(to_windows1252(env.documents_folder)) == env.documents_folder;
    if (folders_fit && !input.startsWith(utf8_bom))
        fuzz::require(!saved.startsWith(utf8_bom), "a Windows-1252 file keeps its form");
    if (!folders_fit)
        fuzz::require(saved.startsWith(utf8_bom), "a folder Windows-1252 cannot hold makes the file UTF-8");
    return 0;
}
