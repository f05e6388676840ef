// Bytes from the external angle encoder's port, decoded per tick.
#include "core/peripherals/angle_encoder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int read_size = 1 + fuzz::take_choice(input, 128);
    AngleEncoder encoder;
    encoder.zero_at_connect();
    for (qsizetype at = 0; at < input.size(); at += read_size) {
        encoder.receive(input.mid(at, read_size));
        encoder.decode((at / read_size) % 3 == 0);
    }
    return 0;
}
