#pragma once

#include "core/values/external_channel.h"
#include "core/values/live_values.h"
#include "core/values/status_record.h"
#include "core/values/units.h"

#include <QString>
#include <array>
#include <map>

// What the station knows besides the record when it shows a status record.
struct LiveStatusContext {
    TorqueScale *scale = nullptr;         // selected unit and range
    bool angle_parameter_implemented = false; // calibration parameter 4
    int angle_parameter_value = 0;
    bool external_angle = false;          // external encoder enabled
    double external_angle_value = 0;
    int extern_unit_t_selected = 2;       // 0-based: index = selection + 1
    int extern_unit_f_selected = 2;
    // Largest and smallest value on the chart, for decimals while the range is unknown.
    std::function<std::pair<double, double>()> chart_extremes;
};

// Live state fed by every status record: the two live records, the A/D
// average ring, the external channel and the label texts.
class LiveStatus {
public:
    // Applies one decoded record. Returns false when the record was not
    // decoded (too short or not "RR"); the value record is sent on either way.
    bool apply(const StatusRecord &record, const LiveStatusContext &ctx);

    value_type values;
    all_values_type all_values;

    // A/D averaging over the last 100 records (slots start at 0).
    std::array<int32_t, 100> ad_average_array{};
    int ad_average_pointer = 0;
    int64_t ad_average_sum = 0;
    // (The offset command's A/D sum is the station's: core/values/offset_average.h.)

    // The external channel's kind and unit: the one the whole window reads.
    ExternalChannel ext;
    // Times the external-channel overlay toggle must run after the last record.
    int ext_overlay_toggles = 0;

    double rotor_voltage = 0;
    int digital_in = 0;
    int digital_out = 0;
    double temperature = 0;
    double magnet_voltage = 0;

    // Label texts by control name (xLabel1..8, xLabel10, xlb_voltage, ...).
    // Only labels the last record wrote are present; others keep their text.
    std::map<QString, QString> labels;
    uint32_t result_rgb = 0; // 0xRRGGBB
    int result_code = 0;
};

// Colour of a result code; codes without an entry get a neutral grey.
uint32_t trigger_result_color(int code);
