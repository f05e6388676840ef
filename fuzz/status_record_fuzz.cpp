// The status record ("RR" answer) from the sensor.
#include "core/values/status_record.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const StatusRecord r = decode_status_record(fuzz::bytes(data, size));
    (void)r.result_code();
    return 0;
}
