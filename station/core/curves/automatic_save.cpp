/*
 * Names and writes the graph file of a finished curve without making the caller wait for the disk.
 * save checks the name, copies the series and hands both to a single worker, which picks a free
 * name, builds the text and writes it. The outcome is queued back to the saver's thread and
 * signalled there. pending_ is raised in save and lowered in that queued call without a lock, so
 * save belongs on the saver's thread.
 */
#include "core/curves/automatic_save.h"

#include "core/curves/graph_file.h"
#include "core/settings/station_settings.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

AutomaticSaveName automatic_graph_file_name(const QString &folder, bool with_scan_code, const QString &scan_code,
                                            const QString &serial, const QDateTime &now,
                                            const std::function<bool(const QString &)> &exists)
{
    AutomaticSaveName r;
    const QString code = scan_code.trimmed();
    const QString serial_text = serial.trimmed();
    if (with_scan_code && !code.isEmpty() && !is_plain_file_name(code)) {
        r.refused = true;
        return r;
    }
    // Code "A1" and serial "77" give "A1_77_" followed by the time stamp.
    const QString stem = (with_scan_code ? code + "_" : QString()) + serial_text + "_" +
                         now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // The serial comes from the sensor: it must not lead out of the folder either.
    if (!is_plain_file_name(stem)) {
        r.refused = true;
        return r;
    }
    const QDir dir(folder);
    QString path = dir.filePath(stem + ".kqg");
    const auto taken = [&](const QString &p) { return exists ? exists(p) : QFile::exists(p); };
    // Stops at the first free name: with the plain name and "_2" taken, the curve gets "_3".
    for (int n = 2; taken(path); ++n)
        path = dir.filePath(stem + QStringLiteral("_%1.kqg").arg(n));
    r.path = path;
    return r;
}

namespace {
class FileWriter final : public GraphFileWriter {
public:
    bool write(const QString &path, const QByteArray &text) override { return write_graph_file(path, text); }
};

// The series a graph file reads: the actual set.
CurveChart copy_of_actual_set(const CurveChart &chart)
{
    // The other series stay empty in the copy. The worker reads only this copy, so the chart may
    // be cleared for the next curve meanwhile.
    CurveChart copy;
    for (int n : actual_series)
        copy.series(n) = chart.series(n);
    return copy;
}
} // namespace

AutomaticGraphSaver::AutomaticGraphSaver(const StationSettings &settings, QObject *parent)
    : QObject(parent), settings_(settings), writer_(std::make_shared<FileWriter>())
{
    // One writer: saves land in the order the curves ended.
    worker_.setMaxThreadCount(1);
    worker_.setObjectName(QStringLiteral("automatic_graph_save"));
}

// Jobs use this object, so they must end before its members go. Outcomes still queued are
// discarded with the object, so the last saves may be written without a save_finished.
AutomaticGraphSaver::~AutomaticGraphSaver() { worker_.waitForDone(); }

// The first naming call is told that no file exists, so it tests the texts without touching the
// disk.
void AutomaticGraphSaver::save(const CurveChart &chart, const Curve &curve, const QDateTime &now)
{
    const QString folder = settings_.auto_save_graph_path;
    const bool with_scan_code = settings_.start_graph_with_scancode > 0;
    // Whether the name stays in the folder depends on the texts alone; which
    // number it gets is looked up on the worker, after the saves before it.
    if (automatic_graph_file_name(folder, with_scan_code, curve.scan_code, curve.serial, now,
                                  [](const QString &) { return false; })
            .refused) {
        emit save_refused();
        return;
    }
    ++pending_;
    auto copy = std::make_shared<const CurveChart>(copy_of_actual_set(chart));
    emit save_started(int(copy->series(actual_numbers.torque_angle).count()));
    // Everything the job needs is captured by value, so later changes to the settings or a call to
    // set_writer do not affect a save already handed over. The samples are shared through the
    // pointer, not copied again.
    worker_.start([this, folder, with_scan_code, now, copy, curve, writer = writer_] {
        const QString path =
            automatic_graph_file_name(folder, with_scan_code, curve.scan_code, curve.serial, now, {}).path;
        const bool written = writer->write(path, build_graph_file(*copy, curve.unit_type, curve.ext_tf));
        QMetaObject::invokeMethod(
            this,
            [this, path, written] {
                // Lowered before the signal, so a slot that asks pending() no longer counts this
                // save.
                --pending_;
                emit save_finished(path, written);
            },
            Qt::QueuedConnection);
    });
}
