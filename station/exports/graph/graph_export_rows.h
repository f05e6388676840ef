#pragma once

#include "exports/report/report_value.h"
#include "core/values/units.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class CurveChart;

// One sample row of a graph export as a template sees it in the table
// "ExportValues": seven values for each of up to 20 curves (Torque1, Angle1,
// Time1, Speed1, Power1, ExtTorque1, Snug1, Torque2, ...). Cells of curves
// without a sample in the row stay null.
class GraphExportRow {
public:
    static constexpr int curves = 20;
    static constexpr int per_curve = 7;
    static constexpr int field_count = curves * per_curve;
    enum Offset { torque, angle, elapsed_time, speed, power, external, snug };

    static const QStringList &field_names();
    report::Value value(int field) const { return values[size_t(field)]; }
    report::Value &cell(int curve, Offset offset) { return values[size_t(curve * per_curve + offset)]; }

    std::array<report::Value, field_count> values;
};

// The curve on the chart (the actual set), one row per torque sample:
// torque and snug scaled by `unit_factor`, the external channel by
// `ext_unit_factor`. A sample without speed, power or external value gets
// empty text there; snug holds the torque on the snug and peak points only.
std::vector<GraphExportRow> graph_rows_from_chart(const CurveChart &chart, double unit_factor, double ext_unit_factor);

// The unit scaling of the export set: each file's sensor letter picks the
// torque or force table, its external letter the external factor.
struct ExportSetUnits {
    int unit_selected = 3; // unit button 1..8; the same button in the force table for force curves
    double ext_torque_factor = 1;
    double ext_force_factor = 1;
    QString ext_torque_unit; // the units those factors convert into
    QString ext_force_unit;
};

struct ExportSetRows {
    enum class Failure { none, unreadable, incompatible };
    Failure failure = Failure::none;
    QString unreadable_path;
    int unit_type = unit_type_torque; // the type every file of the set has
    QString unit_string; // the unit the torque cells are in
    QString ext_unit_string; // the unit the external cells are in
    std::vector<GraphExportRow> rows;
    bool ok() const { return failure == Failure::none; }
};

// The graph files of the curve export set, curve n from file n-1, one row per
// sample index up to the longest curve. Torque and force curves are never
// mixed, and each is scaled with a factor of its own kind.
ExportSetRows graph_rows_from_export_set(const QStringList &paths, const ExportSetUnits &units);
