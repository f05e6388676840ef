/*
 * Turns a status record into live values and ready label texts. apply() copies the readings,
 * formats them through the torque scale and the unit texts, moves the A/D ring on, looks up the
 * result text and colour, and updates the external channel. State lasts from record to record
 * except labels and ext_overlay_toggles, which start afresh, so the caller must use both before
 * the next call.
 */
#include "core/values/live_status.h"

#include "core/texts/message_texts.h"
#include "core/number_conversions.h"

namespace {

// Shorter values are zero-filled: 255 gives 0x000000FF, while -1 gives sixteen F digits.
QString hex_at_least_8(int64_t v)
{
    // A negative average shows as its 64-bit two's complement.
    return QStringLiteral("0x") + QString::number(quint64(v), 16).toUpper().rightJustified(8, '0');
}

} // namespace

uint32_t trigger_result_color(int code)
{
    switch (code) {
    case 0:
        return 0x00FF00;
    case 1:
        return 0xFFFF00;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return 0xFF0000;
    default:
        return 0xC0C0C0;
    }
}

bool LiveStatus::apply(const StatusRecord &r, const LiveStatusContext &ctx)
{
    // Cleared before the decoding test, so a rejected record leaves no labels or toggles of the
    // previous one behind; the other fields keep their values.
    labels.clear();
    ext_overlay_toggles = 0;
    if (!r.decoded)
        return false;
    // ctx.scale must be set whenever a decoded record is passed.
    TorqueScale &scale = *ctx.scale;
    const AxisUnitTexts axis = axis_unit_texts(scale.unit_type());

    // The external encoder's angle replaces the record's when the angle parameter is 0 and the
    // encoder is enabled.
    double angle = r.angle;
    if (ctx.angle_parameter_value == 0 && ctx.external_angle)
        angle = ctx.external_angle_value;

    values.torque = r.act_torque;
    values.angle = angle;
    all_values.act_torque = r.act_torque;
    all_values.angle = angle;
    all_values.max_torque = r.max_torque;
    all_values.min_torque = r.min_torque;
    all_values.avg_torque = r.avg_torque;

    const QString unit = scale.unit_string();
    labels["xLabel1"] = scale.get_torque_string_value(r.act_torque, ctx.chart_extremes) + " " + unit;
    labels["xLabel2"] = scale.get_torque_string_value(r.max_torque, ctx.chart_extremes) + " " + unit;
    labels["xLabel3"] = scale.get_torque_string_value(r.avg_torque, ctx.chart_extremes) + " " + unit;
    // An angle of 250.5 is shown with two decimals, 1250.5 with one.
    if (ctx.angle_parameter_implemented)
        labels["xLabel4"] = fixed(8, (angle >= 1000 || angle <= -1000) ? 1 : 2, angle) + " " + axis.angle;
    else
        labels["xLabel4"] = QString();
    for (int i = 1; i <= 4; ++i)
        labels[QStringLiteral("xLabel%1").arg(i + 4)] = labels[QStringLiteral("xLabel%1").arg(i)];

    // Overwrites the oldest slot. The sum is divided by 100 from the start, so the zeros of unused
    // slots count at first: ten records of 1000 give 100.
    ad_average_array[size_t(ad_average_pointer)] = r.adc;
    ad_average_pointer = (ad_average_pointer + 1) % 100;
    ad_average_sum = 0;
    for (int32_t v : ad_average_array)
        ad_average_sum += v;
    labels["xLabel10"] = hex_at_least_8(ad_average_sum / 100);

    all_values.Result = r.result_word;
    result_code = r.result_code();
    // Result texts start at slot 400: code 3 reads slot 403.
    all_values.result_string = Messages[400 + result_code];
    labels["xlb_result"] = all_values.result_string;
    result_rgb = trigger_result_color(result_code);

    // The raw voltage counts tenths: 241 is 24.1 V.
    rotor_voltage = r.rotor_voltage_raw / 10.0;
    digital_in = r.digital_in;
    digital_out = r.digital_out;
    temperature = r.temperature;
    magnet_voltage = r.magnet_voltage;
    labels["xlb_voltage"] = fixed(3, 1, rotor_voltage) + " V";
    labels["xlb_temperature"] = fixed(5, 1, temperature) + QString::fromUtf8(" °C");
    labels["xlb_magnet"] = fixed(3, 2, magnet_voltage) + " V";

    // Without this block the speed, power and ostral fields keep what an earlier record set, and
    // their labels are not written.
    if (r.has_speed_block) {
        all_values.act_speed = r.act_speed;
        all_values.max_speed = r.max_speed;
        all_values.min_speed = r.min_speed;
        all_values.avg_speed = r.avg_speed;
        all_values.act_power = r.act_power;
        all_values.max_power = r.max_power;
        all_values.min_power = r.min_power;
        all_values.avg_power = r.avg_power;
        all_values.angle_from_trigger = r.angle_from_trigger;
        all_values.act_ostral = r.ext_act;
        all_values.max_ostral = r.ext_max;
        all_values.min_ostral = r.ext_min;
        all_values.avg_ostral = r.ext_avg;
        values.speed = r.act_speed;
        values.power = r.act_power;
        labels["xlb_cur_speed"] = fixed(10, 2, r.act_speed) + " " + axis.speed;
        labels["xlb_max_speed"] = fixed(10, 1, r.max_speed) + " " + axis.speed;
        labels["xlb_min_speed"] = fixed(10, 1, r.min_speed) + " " + axis.speed;
        labels["xlb_avg_speed"] = fixed(10, 1, r.avg_speed) + " " + axis.speed;
        labels["xlb_cur_power"] = fixed(10, 3, r.act_power) + " " + axis.power;
        labels["xlb_max_power"] = fixed(10, 3, r.max_power) + " " + axis.power;
        labels["xlb_min_power"] = fixed(10, 3, r.min_power) + " " + axis.power;
        labels["xlb_avg_power"] = fixed(10, 3, r.avg_power) + " " + axis.power;
    }
    labels["xlb_trig_angle"] = r.has_trigger_angle ? fixed(10, 3, r.angle_from_trigger) + " " + axis.angle : QString();

    // A record without the external block reports a torque channel.
    const char kind = r.has_external_block && r.external_kind != 'T' ? 'F' : 'T';
    // Has to come before the block below, which reads the unit and factor that take_kind() sets.
    if (ext.take_kind(kind, ctx.extern_unit_t_selected, ctx.extern_unit_f_selected))
        ext_overlay_toggles = 2;
    if (r.has_external_block) {
        // The full scale is the number read from five nines plus the tail, in the shown unit. More
        // digits before the point mean fewer decimals: 999.99 passes the tests for 9, 99 and 999
        // and ends with two.
        ext.max = ext.unit_factor * str2float(QByteArray("99999" + r.ext_actual_tail).toStdString());
        ext.digits = 5;
        if (ext.max > 9)
            ext.digits = 4;
        if (ext.max > 99)
            ext.digits = 3;
        if (ext.max > 999)
            ext.digits = 2;
        if (ext.max > 9999)
            ext.digits = 1;
        if (ext.max > 99999)
            ext.digits = 0;
        auto text = [this](double v) { return fixed(10, ext.digits, ext.unit_factor * v) + " " + ext.unit_string; };
        labels["xlb_ext_torque"] = text(r.ext_act);
        labels["xlb_ext_torque_max"] = text(r.ext_max);
        labels["xlb_ext_torque_min"] = text(r.ext_min);
        labels["xlb_ext_torque_avg"] = text(r.ext_avg);
        // Unlike the label texts, this value is not multiplied by unit_factor.
        values.ext_torque = r.ext_act;
    }
    return true;
}
