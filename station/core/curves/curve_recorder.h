#pragma once

#include "core/curves/chart_series.h"
#include "core/curves/sample_frame.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

// What the recorder needs to know about the sensor and the settings; the
// main window fills it from its fields before samples are handed over.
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
// What the window does at these moments it connects to the signals; they are
// emitted while a sample is handled, so every listener runs before the next
// step of the decoding. The listeners of one signal do not depend on each
// other's order.
class CurveRecorder : public QObject {
    Q_OBJECT
public:
    explicit CurveRecorder(CurveChart &chart, QObject *parent = nullptr) : QObject(parent), chart_(chart) {}

    RecorderSettings settings;

    // One frame from the input splitter, ACK through BS.
    void handle_frame(const QByteArray &frame);
    void handle_sample(const SampleFrame &sample);

    // btnplayClick before its wait: a fresh start; graph_on is set by the
    // caller after the wait.
    void prepare_start();
    // The lost-sample alarm: due once per graph start when ten gaps were
    // counted while recording. Marks it shown when due.
    bool take_lost_sample_alarm();

    // Decoding state.
    bool triggered = false;
    bool last_triggered = false;
    int last_index = 0;
    int err_count = 0;
    int tim1 = 0; // 0.5 ms units since the curve start
    bool graph_on = false;
    bool save_graph_required = false;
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
    // Every decoded sample, recording or not (for a registered program).
    void sample_passed_on(const SampleRecord &record);

private:
    void count_gap_in_sequence(int sequence);
    void draw(const SampleFrame &s, double angle, double torque);
    void start_curve();

    void cut_curve_short();

    CurveChart &chart_;
    int drawn_samples_ = 0;
    // The curve was ended at its limit while the trigger still holds.
    bool cut_short_ = false;
    // After a malformed frame its sequence number is unknown: the next
    // sample is not compared, the frame itself was already counted.
    bool sequence_unknown_ = false;
};
