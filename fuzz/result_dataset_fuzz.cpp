// A result dataset (SO .. SI) from the sensor, turned into a grid row as the
// result parser does, in a torque or force unit chosen by the first byte.
#include "core/results/result_recorder.h"
#include "core/values/units.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 16);
    TorqueScale scale;
    scale.set_range(choice & 1 ? std::optional<int>(5) : std::nullopt, 2);
    scale.set_unit(choice & 2 ? 1 : 0, choice >> 2);
    ResultContext ctx;
    ctx.scale = &scale;
    ctx.unit_type = choice & 2 ? 1 : 0;
    ResultRecorder recorder;
    recorder.results_on = true;
    recorder.parse_result_dataset(input, true, 45292.5, ctx, PartData{});
    return 0;
}
