/*
 * Turns torque curves into rows of cells for a graph export, either from the chart in memory or
 * from a set of saved graph files. The chart fills only the first curve's cells and matches its
 * separate series by time. The file set reads and checks every file it uses before it fills any
 * row, then places the samples side by side by index. Both scale torque and the external channel
 * and leave angle, time, speed and power as they are.
 */
#include "exports/graph/graph_export_rows.h"

#include "core/curves/chart_series.h"
#include "core/curves/graph_file.h"
#include "core/values/units.h"

// The order of the kinds must match the Offset enum, because a name's index is also its cell
// index. Names count curves from 1 and cell() from 0: "Angle2" is index 8, which is cell(1, angle)
// = 1 * 7 + 1.
const QStringList &GraphExportRow::field_names()
{
    static const QStringList names = [] {
        QStringList n;
        for (int c = 1; c <= curves; ++c)
            for (const char *kind : {"Torque", "Angle", "Time", "Speed", "Power", "ExtTorque", "Snug"})
                n << QString::fromLatin1(kind) + QString::number(c);
        return n;
    }();
    return names;
}

std::vector<GraphExportRow> graph_rows_from_chart(const CurveChart &chart, double unit_factor, double ext_unit_factor)
{
    const SeriesSetNumbers &n = actual_numbers;
    const ChartSeries &over_angle = chart.series(n.torque_angle);
    const ChartSeries &over_time = chart.series(n.torque_time);
    const ChartSeries &speed = chart.series(n.speed_time);
    const ChartSeries &power = chart.series(n.power_time);
    const ChartSeries &external = chart.series(n.external_time);
    const ChartSeries &markers = chart.series(n.markers_time);

    // The torque-over-angle series sets the row count; torque over time is paired with it by
    // index. A row beyond the end of the time series gets time 0 and no speed, power, external or
    // snug value.
    std::vector<GraphExportRow> rows(over_angle.count());
    // Speed, power and the external channel were added with the time of
    // their torque sample, in order: they pair with a sample by its time, so
    // a gap in the speed samples leaves only that row without speed.
    size_t next_speed = 0;
    // Each index moves on only after a match. With torque at times 0, 1, 2 and speed at 0, 2, row
    // 1 stays without speed while the second speed sample waits for row 2.
    size_t next_external = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        GraphExportRow &row = rows[r];
        const bool timed = r < over_time.count();
        const double time = timed ? over_time.x(r) : 0;
        row.cell(0, GraphExportRow::torque) = report::Value::number(over_angle.y(r) * unit_factor);
        row.cell(0, GraphExportRow::angle) = report::Value::number(over_angle.x(r));
        row.cell(0, GraphExportRow::elapsed_time) = report::Value::number(time);
        // Speed and power share one index, so both series must still have an entry, and only the
        // speed's time is compared.
        if (timed && next_speed < speed.count() && next_speed < power.count() && speed.x(next_speed) == time) {
            row.cell(0, GraphExportRow::speed) = report::Value::number(speed.y(next_speed));
            row.cell(0, GraphExportRow::power) = report::Value::number(power.y(next_speed));
            ++next_speed;
        } else {
            row.cell(0, GraphExportRow::speed) = report::Value::text(QString());
            row.cell(0, GraphExportRow::power) = report::Value::text(QString());
        }
        if (timed && next_external < external.count() && external.x(next_external) == time) {
            row.cell(0, GraphExportRow::external) = report::Value::number(external.y(next_external) * ext_unit_factor);
            ++next_external;
        } else {
            row.cell(0, GraphExportRow::external) = report::Value::text(QString());
        }
        if (timed) {
            const double torque = over_time.y(r);
            // Only the first two markers are considered. Time and unscaled torque must both match
            // exactly, so the comparison uses the raw value and scaling comes afterwards. The
            // break avoids a second write when both markers lie on the same point.
            for (size_t m = 0; m < 2 && m < markers.count(); ++m)
                if (markers.x(m) == time && markers.y(m) == torque) {
                    row.cell(0, GraphExportRow::snug) = report::Value::number(torque * unit_factor);
                    break;
                }
        }
    }
    return rows;
}

// An empty path list succeeds with no rows and the default torque type. On failure the rows stay
// empty, since none is filled until all files have passed.
ExportSetRows graph_rows_from_export_set(const QStringList &paths, const ExportSetUnits &units)
{
    ExportSetRows out;
    std::vector<GraphFile> files;
    files.reserve(size_t(paths.size()));
    size_t longest = 0;
    // Paths beyond the twentieth are ignored without being opened, as a row has no cells for them.
    for (const QString &path : paths.mid(0, GraphExportRow::curves)) {
        GraphFileRead read = read_graph_file(path);
        if (read.error != GraphFileError::none) {
            out.failure = ExportSetRows::Failure::unreadable;
            out.unreadable_path = path;
            return out;
        }
        const int type = read.file.sensor_letter == 'F' ? unit_type_force : unit_type_torque;
        // The curve type is both letters: the main channel and the external
        // one; every curve of a set has the first curve's.
        const char external = read.file.external_letter.value_or('T');
        if (files.empty()) {
            out.unit_type = type;
        } else if (type != out.unit_type || external != files.front().external_letter.value_or('T')) {
            out.failure = ExportSetRows::Failure::incompatible;
            return out;
        }
        longest = std::max(longest, read.file.samples.size());
        files.push_back(std::move(read.file));
    }
    // One factor serves the whole set because the loop above has ensured a single sensor type.
    const double factor = unit_factor_of(out.unit_type, units.unit_selected);
    out.unit_string = unit_text(out.unit_type, units.unit_selected);
    // Every curve of the set has the first one's external channel type.
    const bool ext_force = !files.empty() && files.front().external_letter.value_or('T') == 'F';
    out.ext_unit_string = ext_force ? units.ext_force_unit : units.ext_torque_unit;

    // Curves of 3 and 5 samples give 5 rows, the shorter one leaving its cells in the last two
    // untouched. A row joins samples of equal index, whose times may differ between curves.
    out.rows.resize(longest);
    for (size_t i = 0; i < files.size(); ++i) {
        const GraphFile &file = files[i];
        const double ext_factor = file.external_letter.value_or('T') == 'F' ? units.ext_force_factor
                                                                            : units.ext_torque_factor;
        const int curve = int(i);
        for (size_t r = 0; r < file.samples.size(); ++r) {
            const GraphFileSample &s = file.samples[r];
            GraphExportRow &row = out.rows[r];
            row.cell(curve, GraphExportRow::torque) = report::Value::number(s.torque * factor);
            row.cell(curve, GraphExportRow::angle) = report::Value::number(s.angle);
            row.cell(curve, GraphExportRow::elapsed_time) = report::Value::number(s.time);
            // A sample without speed exports 0, as an empty field reads.
            row.cell(curve, GraphExportRow::speed) = report::Value::number(s.speed.value_or(0));
            // Missing power and external values become 0 too, unlike the chart rows, which get
            // empty text.
            row.cell(curve, GraphExportRow::power) = report::Value::number(s.power.value_or(0));
            row.cell(curve, GraphExportRow::external) = report::Value::number(s.external.value_or(0) * ext_factor);
            if (s.marker)
                row.cell(curve, GraphExportRow::snug) = report::Value::number(s.torque * factor);
        }
    }
    return out;
}
