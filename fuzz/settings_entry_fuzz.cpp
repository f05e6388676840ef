// Texts typed into the settings dialog's number fields (IP address parts,
// ports), judged as OK judges them, and the database test's lenient reading.
#include "core/settings/station_settings.h"
#include "fuzz_input.h"
#include "parameters/settings_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 2);
    const QString text = choice == 0 ? QString::fromUtf8(input) : QString::fromLatin1(input);
    static const char *const keys[][2] = {{"connection", "ip1"},         {"connection", "port"},
                                          {"connection", "lan_graph_port"}, {"database_results", "port"},
                                          {"ivrel", "UDPPort"}};
    if (const std::optional<int> value = strict_whole_number(text)) {
        for (const auto &k : keys) {
            if (const SettingKey *key = find_setting_key(QString::fromLatin1(k[0]), QString::fromLatin1(k[1])))
                setting_value_problem(*key, *value);
        }
    }
    lenient_whole_number(text);
    return 0;
}
