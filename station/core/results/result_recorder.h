#pragma once

#include "core/results/datetime_stamp.h"
#include "core/results/result_dataset.h"
#include "core/results/results_table.h"
#include "core/results/tool_controller_pairing.h"

#include <QByteArray>

// The four part-data edits of the Results page.
struct PartData {
    QString partno;
    QString partname;
    QString batch;
    QString comment;
};

// Turns result datasets into grid rows: decoding, the row texts, the time
// stamp and the valid flag. What a result from the sensor triggers beyond the
// grid (result file, database, exports) is the caller's, run after the
// receive step.
class ResultRecorder {
public:
    struct Outcome {
        bool is_result = false;
        bool row_added = false;
        bool grid_full = false; // recording on but the grid holds max_rows
        ResultDataset dataset;
        ResultRow row;          // the row as added (or as it would have been)
        double date_time = 0;   // the result's time (unique among rows)
    };

    // `manual_date` is the result's time: for a result from the sensor the
    // current time made unique by unique_stamp, for a restored one its
    // stored stamp.
    // A result reloaded from the long-term result file (`restored`) only
    // rebuilds its row: it takes no pending tool-controller result.
    enum class Source { sensor, restored };
    Outcome parse_result_dataset(const QByteArray &frame, bool set_valid, double manual_date,
                                 const ResultContext &ctx, const PartData &part, Source source = Source::sensor);

    // The current time, moved up by the smallest step when it would repeat
    // the last result's stamp.
    double unique_stamp(double now) { return stamps_.next(now); }

    ResultsTable table;
    // Recording on: a result adds a grid row ("Start/Stop Recording Results").
    void set_recording(bool on) { results_on = on; }
    bool results_on = false;
    // The tool controller's results for these rows: a pending one fills
    // columns 25..43 of the next row from the sensor; a sensor result that
    // takes no row leaves its tightening's telegram without one.
    ToolControllerPairing tool_controller;

private:
    ResultStampClock stamps_;
};
