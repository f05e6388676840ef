#pragma once

#include "core/link/param_upload.h"
#include "parameters/param_file.h"
#include "parameters/param_pages.h"
#include "core/link/param_tables.h"

#include <QString>
#include <QStringList>
#include <vector>

// What loading a parameter file needs from the operator: the answers to
// its questions.
class ParamLoadTarget {
public:
    virtual ~ParamLoadTarget() = default;
    // "Parameter file belongs to a differen Sensor type! Continue anyway?"
    virtual bool ask_other_sensor_type() = 0;
    // "The calibration data will be overwritten!!!!!!"
    virtual bool confirm_calibration_overwrite() = 0;
    // "The calibration data was saved from a different Sensor (<serial>)!"
    virtual bool confirm_other_sensor(const QString &file_serial) = 0;
};

// The operator's answers, asked before anything is changed.
struct ParamLoadPlan {
    bool load_params = false;   // sensor parameters (No to the sensor-type question: none)
    bool load_calib = false;    // calibration numbers
    bool load_calib_texts = false; // identification and serial texts: only into the same sensor
};

// read_calib also loads the calibration section; ask_update asks before
// overwriting another sensor's values (without it every answer is yes).
ParamLoadPlan plan_param_load(const ParamFileContent &file, const ParamTable &calib_params,
                              const QString &serial_label, bool read_calib, bool ask_update,
                              ParamLoadTarget &target);

struct ParamLoadReport {
    std::vector<ParamUploadValue> values; // in the order they go to the sensor
    QStringList skipped;                  // "Param P_0x07 = 5000", for the operator
};

// The values to load, in ascending order, sensor parameters first; the
// station's load (Station::load_param_values) sets each once the poll has
// queued the one before. Keys of numbers the sensor does not implement,
// values that are no number and values outside the entry's limits are not
// taken and are listed in the report. Texts are padded to 16 characters as
// they were written, so a file loaded twice uploads nothing the second time.
ParamLoadReport load_param_values(const ParamFileContent &file, const ParamLoadPlan &plan, const ParamTable &params,
                                  const ParamTable &calib_params);
