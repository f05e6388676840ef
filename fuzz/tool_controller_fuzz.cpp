// Telegrams of the tool controller (COM port or UDP datagrams), both kinds,
// cut into reads by the first byte.
#include "core/peripherals/tool_controller.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 256);
    IvrelFramer framer;
    framer.type = choice & 1;
    const int read_size = 1 + (choice >> 1);
    for (qsizetype at = 0; at < input.size(); at += read_size) {
        for (const IvrelTelegram &t : framer.append(input.mid(at, read_size))) {
            ResultRow row;
            write_ivrel_columns(row, t, true);
        }
    }
    parse_td(input);
    parse_qdl(input);
    return 0;
}
