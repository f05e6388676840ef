#pragma once

#include <QString>

// The sensor's external channel: whether it measures torque or force and the
// unit its values are shown in. The window keeps exactly one (LiveStatus::ext):
// status records and a graph file opened while disconnected set it; the
// chart, the graph files, the results, the exports and the keyboard output
// read it there.
struct ExternalChannel {
    char kind = 'F';                            // 'T' torque, 'F' force
    QString unit_string = QStringLiteral("mN"); // the selected unit of that kind
    double unit_factor = 1000;                  // shown unit per N·m or per N
    int digits = 0;                             // decimals, set by the external block of a status record
    double max = 0;                             // the full scale those decimals come from

    // Takes `new_kind` with the unit the operator selected for that kind
    // (0-based selections as stored: [merival] unit_t, unit_f). True when
    // the kind changed, so that the chart's overlay follows.
    bool take_kind(char new_kind, int extern_unit_t_selected, int extern_unit_f_selected);
};

// Until a status record or a graph file says otherwise, the channel is taken
// as a force channel in the stored force unit.
ExternalChannel external_channel_at_start(int extern_unit_f_selected);
