#include "core/curves/curve_recorder.h"

#include "core/settings/station_settings.h"
#include "core/values/units.h"

RecorderSettings CurveRecorder::settings() const
{
    RecorderSettings r;
    r.auto_save_graph = sources_.settings.auto_save_graph > 0;
    r.sensor_measures_angle = sources_.calib_params[4].Value > 0;
    r.external_angle = sources_.settings.external_angle;
    const Param_t &trigger = sources_.params[7];
    if (trigger.implemented && trigger.Value > 0)
        r.angle_trigger_torque = sources_.scale.get_torque(trigger.Value);
    return r;
}

void CurveRecorder::handle_frame(QByteArrayView frame)
{
    // Samples of the first 100 ms after a start are not recorded: recording
    // is on, but the start counts only from its time stamp.
    const bool start_settling = graph_on && !recording_started();
    if (start_settling)
        graph_on = false;
    handle_sample(decode_sample_frame(frame));
    if (start_settling)
        graph_on = true;
}

void CurveRecorder::start_recording()
{
    prepare_start();
    records_from_ms_ = clock_->now_ms() + start_delay_ms;
    graph_on = true;
}

void CurveRecorder::count_gap_in_sequence(int sequence)
{
    if (!sequence_unknown_ && ((last_index + 1) & 0xFFFF) != sequence)
        ++err_count;
}

void CurveRecorder::handle_sample(const SampleFrame &s)
{
    const RecorderSettings in = settings();
    last_triggered = triggered;
    double angle = s.angle;
    double torque = s.torque;
    const bool measuring = s.kind == SampleKind::measuring;

    switch (s.kind) {
    case SampleKind::idle:
        emit idle_sample();
        triggered = false;
        if (last_triggered && !cut_short_)
            emit curve_ended();
        trqtest_errorstring.clear();
        break;
    case SampleKind::error:
    case SampleKind::malformed:
        // A sample without a usable torque is lost to the curve: it is
        // never drawn and counts as one gap while a curve runs.
        if (s.kind == SampleKind::error)
            trqtest_errorstring = s.error_text;
        if (triggered)
            ++err_count;
        break;
    case SampleKind::measuring:
        channel2 = s.channel2;
        triggered = true;
        trqtest_errorstring.clear();
        count_gap_in_sequence(s.sequence);
        break;
    }
    if (s.kind == SampleKind::malformed) {
        sequence_unknown_ = true;
    } else {
        last_index = s.sequence;
        sequence_unknown_ = false;
        flags = s.flags;
        if (s.kind != SampleKind::measuring)
            channel2 = s.channel2;
    }

    if (s.has_speed_power) {
        rot_speed_present = true;
        rot_speed_valid = s.speed_valid;
        if (s.speed_valid) {
            rot_speed = s.speed;
            power = s.power;
        }
    }

    if (graph_on) {
        if (triggered && measuring) {
            if (!last_triggered)
                start_curve();
            if (!in.sensor_measures_angle && in.external_angle)
                angle = external_angle_value;
            if (err_count <= max_drawn_gaps && !cut_short_) {
                draw(s, angle, torque, in);
                if (++drawn_samples_ >= curve_sample_limit)
                    cut_curve_short(in);
            }
        } else if (!triggered && last_triggered && in.auto_save_graph && !cut_short_) {
            emit save_due();
        }
    }
    if (err_count >= alarm_gaps && graph_on && !datadrop_shown) {
        // The rest of the curve is lost to the gaps: recording stops here.
        datadrop_shown = true;
        graph_on = false;
        emit lost_samples();
    }
    if (!graph_on)
        err_count = 0;
    if (!triggered)
        cut_short_ = false; // the next trigger starts a curve again
    last_triggered = triggered;

    SampleRecord r;
    r.trq1 = torque;
    r.trq2 = channel2;
    r.ang1 = angle;
    r.tim1 = tim1 * 0.0005;
    r.spd = rot_speed;
    r.pwr = power;
    r.inword = uint16_t(flags);
    emit sample_passed_on(r);
}

void CurveRecorder::cut_curve_short(const RecorderSettings &in)
{
    // What the drop of the trigger would do: the evaluation, and the
    // automatic save.
    cut_short_ = true;
    emit curve_ended();
    if (in.auto_save_graph)
        emit save_due();
    emit curve_cut_short(drawn_samples_);
}

void CurveRecorder::start_curve()
{
    external_angle_value = 0;
    drawn_samples_ = 0;
    err_count = 0;
    chart_.clear_set(SeriesSet::actual);
    angle_triggered = false;
    emit curve_started();
    if (!rot_speed_present)
        rot_speed = 0;
    tim1 = 0;
}

void CurveRecorder::draw(const SampleFrame &s, double angle, double torque, const RecorderSettings &in)
{
    if (s.flags & 0x40)
        emit show_border();
    const SeriesSetNumbers &n = actual_numbers;
    chart_.series(n.torque_angle).add(angle, torque);
    chart_.series(n.external_angle).add(angle, channel2);
    tim1 += s.time_step;
    const double time = tim1 * 0.0005;
    chart_.series(n.torque_time).add(time, torque);
    chart_.series(n.external_time).add(time, channel2);
    // Speed and power belong to the frame that carries them; a 45-byte frame
    // after 66-byte ones draws none rather than repeating a stale value.
    if (s.has_speed_power && s.speed_valid) {
        chart_.series(n.speed_time).add(time, rot_speed);
        chart_.series(n.speed_angle).add(angle, rot_speed);
        chart_.series(n.power_time).add(time, power);
        chart_.series(n.power_angle).add(angle, power);
    }
    if (!angle_triggered && in.angle_trigger_torque && torque >= *in.angle_trigger_torque) {
        angle_triggered = true;
        angle_trigger_value = angle;
    }
}

void CurveRecorder::prepare_start()
{
    chart_.clear_set(SeriesSet::actual);
    angle_triggered = false;
    tim1 = 0;
    err_count = 0;
    drawn_samples_ = 0;
    datadrop_shown = false;
}
