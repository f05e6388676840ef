// A scan code's long-term result file, restored into grid rows as a scan of
// that code does.
#include "core/results/long_term_file.h"
#include "core/results/result_recorder.h"
#include "core/values/units.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::write_file(QStringLiteral("P1"), fuzz::bytes(data, size));
    const LongTermResultFile file(fuzz::private_folder());
    TorqueScale scale;
    ResultContext ctx;
    ctx.scale = &scale;
    ResultRecorder recorder;
    recorder.results_on = true;
    for (const LongTermResultFile::StoredResult &stored : file.restore_result_datasets(QStringLiteral("P1")))
        recorder.parse_result_dataset(stored.frame, stored.valid, stored.date_time, ctx, PartData{},
                                      ResultRecorder::Source::restored);
    return 0;
}
