// A curve sample frame (serial line or UDP curve stream).
#include "core/curves/sample_frame.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    decode_sample_frame(fuzz::bytes(data, size));
    return 0;
}
