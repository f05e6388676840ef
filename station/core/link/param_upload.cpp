/*
 * Feeds a list of values into the parameter tables one at a time, moving on only when the previous
 * entry no longer differs from its original. start() loads the list and places the first value;
 * each step() call then checks progress. Completion also needs every implemented numeric entry in
 * both tables to be settled, including ones not in the list.
 */
#include "core/link/param_upload.h"

namespace {

bool any_numeric_pending(const ParamTable &table)
{
    for (int i = 0; i < first_text_param; ++i)
        if (table[size_t(i)].implemented && upload_pending(table, i))
            return true;
    return false;
}

} // namespace

void ParamUpload::start(std::vector<ParamUploadValue> values, ParamTable &params, ParamTable &calib_params)
{
    values_ = std::move(values);
    next_ = 0;
    // True means no value is outstanding, so advance() places the first one without looking back
    // at next_ - 1.
    last_queued_ = true;
    advance(params, calib_params);
}

bool ParamUpload::advance(ParamTable &params, ParamTable &calib_params)
{
    bool moved = false;
    for (;;) {
        // An entry equal to its original passes here in the same call, so a run of unchanged
        // values is skipped without waiting.
        if (!last_queued_) {
            const ParamUploadValue &v = values_[next_ - 1];
            if (upload_pending(v.calibration ? calib_params : params, v.number))
                return moved;
            last_queued_ = true;
        }
        if (next_ >= values_.size())
            return moved;
        // A value the sensor holds already is not waited for.
        const ParamUploadValue &v = values_[next_++];
        Param_t &e = (v.calibration ? calib_params : params)[size_t(v.number & 0xFF)];
        if (v.text)
            e.text = *v.text;
        if (v.value)
            e.Value = *v.value;
        last_queued_ = false;
        moved = true;
    }
}

ParamUpload::Step ParamUpload::step(ParamTable &params, ParamTable &calib_params)
{
    const bool moved = advance(params, calib_params);
    if (!last_queued_)
        return moved ? Step::Advanced : Step::Waiting;
    // Reached only when the list is used up and its last entry is settled; pending text entries
    // outside the list do not hold this back.
    if (any_numeric_pending(params) || any_numeric_pending(calib_params))
        return Step::Waiting;
    return Step::Completed;
}
