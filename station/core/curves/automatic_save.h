#pragma once

#include "core/curves/chart_series.h"
#include "core/platform/plain_file_name.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>

struct StationSettings;

// File name of a curve saved automatically at the end of a measurement:
// folder / [scan code "_"] serial "_" yyyy-mm-dd_hh-nn-ss ".kqg".


struct AutomaticSaveName {
    QString path;  // empty when the save must be skipped
    bool refused = false; // the scan code or serial would leave the folder
};

// exists: whether a file is there already (injectable for tests). A second
// curve within the same second gets "_2", "_3", ... before the extension,
// so no saved curve is replaced.
AutomaticSaveName automatic_graph_file_name(const QString &folder, bool with_scan_code, const QString &scan_code,
                                            const QString &serial, const QDateTime &now,
                                            const std::function<bool(const QString &)> &exists);

// Where a finished graph file goes: the file itself by default (QSaveFile,
// so a failed write leaves any older file whole). Runs on the saver's
// worker thread; a test hands in one that stalls or fails like a slow or
// full disk.
class GraphFileWriter {
public:
    virtual ~GraphFileWriter() = default;
    virtual bool write(const QString &path, const QByteArray &text) = 0;
};

// The automatic save of each finished curve. The call takes a copy of the
// actual set and returns at once; building the file and writing it run on a
// worker thread, one save after the other, and the outcome comes back as a
// signal on the saver's thread. The tick that ends a curve does no file work.
class AutomaticGraphSaver : public QObject {
    Q_OBJECT
public:
    explicit AutomaticGraphSaver(const StationSettings &settings, QObject *parent = nullptr);
    // Waits for the saves under way: a curve handed over is written.
    ~AutomaticGraphSaver() override;

    void set_writer(std::shared_ptr<GraphFileWriter> writer) { writer_ = std::move(writer); }

    // What the file describes besides the series: the sensor's kind
    // (0 torque, 1 force) and the external channel's ('T' or 'F').
    struct Curve {
        int unit_type = 0;
        char ext_tf = 'T';
        QString scan_code; // leads the name when the settings ask for it
        QString serial;
    };
    // Saves the actual set of `chart` under the automatic name in the
    // settings' folder.
    void save(const CurveChart &chart, const Curve &curve, const QDateTime &now = QDateTime::currentDateTime());
    // Saves handed over and not reported yet.
    int pending() const { return pending_; }
    // Blocks until every save handed over is written (shutdown, tests).
    void wait_for_done() { worker_.waitForDone(); }

signals:
    // A copy of `samples` torque samples was taken and goes to the worker.
    void save_started(int samples);
    // The file was written, or could not be (`written` false).
    void save_finished(const QString &path, bool written);
    // The scan code or the serial would name a file outside the folder: not
    // saved.
    void save_refused();

private:
    const StationSettings &settings_;
    std::shared_ptr<GraphFileWriter> writer_;
    int pending_ = 0;
    QThreadPool worker_;
};
