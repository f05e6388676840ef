// A parameter file (.kqp) read and loaded into the sensor's tables, as the
// parameter page's load command does, every question answered yes; read,
// saved and read again, it gives the same content.
#include "fuzz_input.h"
#include "parameters/param_file.h"
#include "parameters/param_load.h"

namespace {

// Every entry implemented with limits, so each value of the file is judged.
ParamTable sensor_table(int32_t lo, int32_t hi)
{
    ParamTable t{};
    for (int n = 0; n < param_list_number; ++n) {
        t[size_t(n)].implemented = true;
        t[size_t(n)].min = lo;
        t[size_t(n)].max = hi;
        if (is_text_param(n))
            t[size_t(n)].text = t[size_t(n)].original_text = QStringLiteral("SIM-TT 50Nm     ");
    }
    return t;
}

struct AnswerYes final : ParamLoadTarget {
    bool ask_other_sensor_type() override { return true; }
    bool confirm_calibration_overwrite() override { return true; }
    bool confirm_other_sensor(const QString &) override { return true; }
};

// Every entry a value was set in counts as queued at the next poll.
void mark_queued(ParamTable &table)
{
    for (Param_t &e : table) {
        e.original_value = e.Value;
        e.original_text = e.text;
    }
}

// Saving writes all four part-data keys, so one the file lacked reads back empty.
ParamFileContent as_saved(ParamFileContent c)
{
    for (std::optional<QString> *part : {&c.part_no, &c.part_name, &c.part_batch, &c.part_comment})
        *part = part->value_or(QString());
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    const int choice = fuzz::take_choice(input, 4);
    const ParamFileContent file = parse_param_file(input);
    ParamTable params = sensor_table(-100000, 100000);
    ParamTable calib = sensor_table(INT32_MIN, INT32_MAX);
    AnswerYes target;
    const ParamLoadPlan plan =
        plan_param_load(file, calib, QStringLiteral("SIM000000001"), choice & 1, choice & 2, target);
    const ParamLoadReport report = load_param_values(file, plan, params, calib);
    ParamUpload upload;
    upload.start(report.values, params, calib);
    for (size_t polls = 0; polls <= report.values.size(); ++polls) {
        mark_queued(params);
        mark_queued(calib);
        if (upload.step(params, calib) == ParamUpload::Step::Completed)
            break;
    }
    fuzz::require(upload.sent() == upload.total(), "every loaded value is handed to the poll");

    fuzz::require(parse_param_file(param_file_bytes(file)) == as_saved(file),
                  "a parameter file read, saved and read again gives the same content");
    return 0;
}
