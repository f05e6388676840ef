#pragma once

#include "parameters/param_file.h"
#include "parameters/param_pages.h"
#include "parameters/param_tables.h"

#include <QString>
#include <QStringList>

// What loading a parameter file needs from the station: the operator's
// answers and the waits for the poll to send each value.
class ParamLoadTarget {
public:
    virtual ~ParamLoadTarget() = default;
    // "Parameter file belongs to a differen Sensor type! Continue anyway?"
    virtual bool ask_other_sensor_type() = 0;
    // "The calibration data will be overwritten!!!!!!"
    virtual bool confirm_calibration_overwrite() = 0;
    // "The calibration data was saved from a different Sensor (<serial>)!"
    virtual bool confirm_other_sensor(const QString &file_serial) = 0;
    // Waits until the poll has queued the entry's upload; false when the
    // link went down or the wait ran out of time.
    virtual bool wait_sent(ParamTableKind table, int number) = 0;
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
    bool completed = true; // false: a wait ended early (link down, time limit)
    QStringList skipped;   // "Param P_0x07 = 5000", for the operator
};

// Sets every loaded value in ascending order, sensor parameters first, and
// waits after each until the poll has queued it. Keys of numbers the sensor
// does not implement, values that are no number and values outside the
// entry's limits are not taken and are listed in the report. Texts are
// padded to 16 characters as they were written, so a file loaded twice
// uploads nothing the second time.
ParamLoadReport load_param_values(const ParamFileContent &file, const ParamLoadPlan &plan, ParamTable &params,
                                  ParamTable &calib_params, ParamLoadTarget &target);
