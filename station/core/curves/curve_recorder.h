#pragma once

#include "core/curves/chart_series.h"
#include "core/curves/sample_frame.h"
#include "core/platform/clock.h"
#include "core/link/param_tables.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

struct StationSettings;
class TorqueScale;

// Where the recorder reads the settings and the sensor's facts, by
// reference, at every sample: nothing has to copy them in first.
struct RecorderSources {
    const StationSettings &settings; // auto_save_graph, external_angle
    const ParamTable &params;        // 7: the angle window's trigger torque
    const ParamTable &calib_params;  // 4: the sensor's own encoder resolution
    const TorqueScale &scale;        // parameter 7 as a torque
};

// What the recorder makes of its sources for one sample.
struct RecorderSettings {
    bool auto_save_graph = false;       // save every finished curve
    bool sensor_measures_angle = false; // encoder resolution (calibration parameter 4) > 0
    bool external_angle = false;        // an external angle encoder is in use
    // Torque at which the angle window starts counting (parameter 7 through
    // get_torque), when that parameter is implemented and above 0.
    std::optional<double> angle_trigger_torque;
};

// One sample as passed on to a registered program.
struct SampleRecord {
    double trq1 = 0; // torque, or the IDLE / error marker value
    double trq2 = 0; // channel 2
    double ang1 = 0;
    double tim1 = 0; // seconds since the curve start (drawn samples only)
    double spd = 0;
    double pwr = 0;
    uint16_t inword = 0; // flags
};

// Decodes the graph sample stream into the actual set of the curve model:
// curve start at the first measuring sample after IDLE, curve end at the next
// IDLE, gap counting over the sequence numbers, and the request for an
// automatic save. Field names follow the station's own names.
//
// Whoever acts at these moments connects to the signals; they are
// emitted while a sample is handled, so every listener runs before the next
// step of the decoding. The listeners of one signal do not depend on each
// other's order.
class CurveRecorder : public QObject {
    Q_OBJECT
public:
    CurveRecorder(CurveChart &chart, const RecorderSources &sources, QObject *parent = nullptr)
        : QObject(parent), chart_(chart), sources_(sources)
    {
    }

    // The settings as they stand now.
    RecorderSettings settings() const;
    // The start's settling time is measured on this clock.
    void set_clock(const Clock &clock) { clock_ = &clock; }

    // One frame from the input splitter, ACK through BS. Samples of the
    // first 100 ms after a start are decoded but not recorded.
    void handle_frame(QByteArrayView frame);
    void handle_sample(const SampleFrame &sample);

    // Start: a fresh curve; samples are recorded from start_delay_ms on
    // (checked per sample, so nothing waits and a stop right after holds).
    static constexpr int64_t start_delay_ms = 100;
    void start_recording();
    void stop_recording() { graph_on = false; }
    // Recording is on and past its first 100 ms.
    bool recording_started() const { return graph_on && clock_->now_ms() >= records_from_ms_; }
    // A fresh start without the recording switched on.
    void prepare_start();

    // Decoding state.
    bool triggered = false;
    bool last_triggered = false;
    int last_index = 0;
    int err_count = 0;
    int tim1 = 0; // 0.5 ms units since the curve start
    bool graph_on = false;
    bool datadrop_shown = false;
    QString trqtest_errorstring;
    double rot_speed = 0;
    double power = 0;
    double channel2 = 0;
    int flags = 0;
    bool rot_speed_present = false;
    bool rot_speed_valid = false;
    bool angle_triggered = false;
    double angle_trigger_value = 0;
    double external_angle_value = 0;

    // Gaps from which the rest of a curve is not drawn, and at which the
    // alarm is raised.
    static constexpr int max_drawn_gaps = 10;
    static constexpr int alarm_gaps = 10;

    // The longest curve kept: ten minutes at the sensor's highest rate of
    // 2,000 samples a second. A curve whose trigger does not drop (a tool
    // left loaded, a sensor stuck above its trigger) would otherwise grow for
    // as long as that lasts. It ends there as if the trigger had dropped; the
    // samples after it are not drawn until the real drop.
    static constexpr int default_curve_sample_limit = 10 * 60 * 2000;
    int curve_sample_limit = default_curve_sample_limit;

signals:
    // An IDLE sample (the external angle encoder takes its zero).
    void idle_sample();
    // A curve starts: the actual set was just cleared.
    void curve_started();
    // A drawn sample carried flag 0x40.
    void show_border();
    // The IDLE after a curve (the snug evaluation runs), or the sample that
    // reached curve_sample_limit.
    void curve_ended();
    // The curve reached curve_sample_limit and was ended (after curve_ended).
    void curve_cut_short(int samples);
    // Every decoded sample, recording or not (for a registered program and
    // the graph view).
    void sample_passed_on(const SampleRecord &record);
    // A curve ended while the automatic save is on: the actual set holds it
    // now, until the next curve starts (listeners take their copy at once).
    void save_due();
    // Ten gaps were counted while recording, once per start: recording
    // stopped.
    void lost_samples();

private:
    void count_gap_in_sequence(int sequence);
    void draw(const SampleFrame &s, double angle, double torque, const RecorderSettings &in);
    void start_curve();

    void cut_curve_short(const RecorderSettings &in);

    CurveChart &chart_;
    RecorderSources sources_;
    const Clock *clock_ = &steady_clock();
    int64_t records_from_ms_ = 0;
    int drawn_samples_ = 0;
    // The curve was ended at its limit while the trigger still holds.
    bool cut_short_ = false;
    // After a malformed frame its sequence number is unknown: the next
    // sample is not compared, the frame itself was already counted.
    bool sequence_unknown_ = false;
};
