#pragma once

#include "core/database/results_database.h"
#include "core/results/database_results.h"
#include "core/results/long_term_file.h"
#include "core/results/result_recorder.h"
#include "core/results/result_text_file.h"
#include "core/values/units.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

struct StationSettings;

// What a result dataset from the sensor does on the station, without
// windows: it is stamped on arrival, becomes a grid row, a line of the daily
// result text file, a row of the results database (queued, written off the
// tick) and, with long-term results on, a stored dataset under the scan code.
// Then `result_recorded` hands it to the views and the exports.
//
// The handling runs after the receive step, from a posted call, so the
// sensor link goes on while a view's answer to one result (a dialog of an
// export) is open; results that arrive meanwhile wait and follow in order.
class ResultHandler : public QObject {
    Q_OBJECT
public:
    explicit ResultHandler(StationSettings &settings, QObject *parent = nullptr);
    ~ResultHandler() override;

    // What the station knows besides the frame when it records a result; the
    // owner keeps it current (the view refreshes it on `result_arriving`).
    struct Inputs {
        ResultContext context; // a null scale stands for an unknown range
        PartData part;
        QString scan_code;     // the scan code label (xlb_scancode)
        QString serial;        // the sensor's serial number label (xlb_serial)
        QString unit_string;   // the display unit of the daily file's lines
        QString comment;       // the comment edit, for the daily file
        QString long_term_code; // the scan code the long-term results are stored under
    };
    Inputs inputs;

    ResultRecorder recorder; // recorder.table: the grid's rows and their times
    ResultTextFile result_text_file;
    LongTermResultFile long_term_file{LongTermResultFile::machine_results_folder()};
    Tform_database database_writer;
    database_results_type database_results; // record of the last result from the sensor
    // The wall clock of the stamps and of the daily file (tests set a fixed time).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // An SO..SI frame from the splitter: stamped now, handled after the tick.
    void dataset_received(QByteArrayView frame);
    // Handles one result at once under `stamp` (benchmarks call it directly).
    void handle(const QByteArray &frame, double stamp);
    // Results waiting to be handled (a view's dialog about an earlier one is open).
    int pending() const { return int(pending_.size()); }

    // Start or stop recording results: while on, a result from the sensor
    // adds a grid row; the daily file and the database take it either way.
    void set_recording(bool on) { recorder.set_recording(on); }
    bool recording() const { return recorder.results_on; }

    // The database settings to the writer, also whether it writes at all;
    // queued rows wait while it is switched off.
    void apply_database_settings();
    // Opens the writer's queue: rows left by an earlier run go out as soon as
    // the database answers, if it is switched on.
    void open_database();

signals:
    // Before a result is decoded (connected directly): the owner brings
    // `inputs` up to date. `stamp` is the result's time.
    void result_arriving(double stamp);
    // The result is recorded: its row is on the grid when `out.row_added`,
    // its file line, database row and long-term dataset are written.
    void result_recorded(const ResultRecorder::Outcome &out, const QByteArray &frame);
    // The daily result file could not be written (told once per file).
    void result_file_failed(const QString &path);
    // The long-term dataset could not be stored; the row is on the grid.
    void long_term_store_failed(const QString &error);

private:
    void handle_pending();

    struct PendingResult {
        QByteArray frame;
        double stamp = 0;
    };
    StationSettings &settings_;
    TorqueScale unknown_range_; // for a context without a scale
    std::deque<PendingResult> pending_;
    bool handling_ = false;
    bool posted_ = false;
};
