#pragma once

#include "core/link/param_tables.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One value a parameter file sets: into the sensor parameters or the
// calibration, a number or (for a text entry) a text.
struct ParamUploadValue {
    bool calibration = false;
    int number = 0;
    std::optional<int32_t> value;
    std::optional<QString> text;
};

// The values of a parameter-file load, handed to the poll one at a time:
// each is set in its table only when the poll has queued the one before
// (the poll sends what differs from what the sensor knows, numbers upwards,
// so setting them all at once would reorder them and mix them with another
// load's). After the last one, the load waits until no numeric entry of
// either table waits for upload.
class ParamUpload {
public:
    enum class Step {
        Waiting,   // the poll has not queued the value set last
        Advanced,  // it has: the next value that needs the poll is set
        Completed, // every value is queued
    };

    // Sets the first value (and every one after it that the sensor holds
    // already). `params` and `calib_params` are the link's tables.
    void start(std::vector<ParamUploadValue> values, ParamTable &params, ParamTable &calib_params);
    // One look after a poll.
    Step step(ParamTable &params, ParamTable &calib_params);

    int total() const { return int(values_.size()); }
    // Values the poll has queued so far.
    int sent() const { return int(next_) - (last_queued_ ? 0 : 1); }

private:
    // Sets values while the one set last has been queued; true when one was set.
    bool advance(ParamTable &params, ParamTable &calib_params);

    std::vector<ParamUploadValue> values_;
    size_t next_ = 0;          // values set so far
    bool last_queued_ = false; // the value set last has been queued
};
