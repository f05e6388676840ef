// Bytes from the boot device's port: replies cut from the receive
// accumulator, direct or through a controller, and the version they carry.
#include "core/boot_frame.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 256);
    const char delimiter = boot_frame::delimiter_for(choice & 1);
    const int read_size = 1 + (choice >> 1);
    QByteArray buffer;
    for (qsizetype at = 0; at < input.size(); at += read_size) {
        buffer += input.mid(at, read_size);
        if (boot_frame::cut_reply(buffer, delimiter)) {
            boot_frame::version_of_reply(buffer);
            buffer.clear(); // the next transaction starts on an empty accumulator
        }
    }
    return 0;
}
