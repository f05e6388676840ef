#pragma once

#include "core/curves/chart_series.h"
#include "core/values/units.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Graph files (.kqg): one recorded curve as text, one sample per line.
// Six versions are read ("KQG V1.0" .. "KQG V1.5"); version 1.4 is written.

// One sample line of a graph file. Optional fields are the empty ones.
struct GraphFileSample {
    double torque = 0; // N·m or N by the sensor letter
    double angle = 0;  // degrees
    double time = 0;   // seconds
    std::optional<double> speed; // rpm; speed and power come together
    std::optional<double> power; // W
    std::optional<double> external;
    char marker = 0; // 'S', 'P' or 0
};

struct GraphFile {
    int version = 4;      // minor version: 0..5 for "KQG V1.0".."KQG V1.5"
    QString type_line;    // line 2 as read
    char sensor_letter = 'T';   // 'T' torque, 'F' force
    std::optional<char> external_letter; // versions 1.3 and later
    std::vector<GraphFileSample> samples;

    // Index of the first sample marked snug / peak; a peak without a snug
    // marker is both (the snug point was the peak itself).
    std::optional<int> snug_index() const;
    std::optional<int> peak_index() const;
};

enum class GraphFileError {
    none,
    unknown_format, // line 1 is no known version: Messages[3]
    unreadable,     // missing, unreadable, fewer than two lines, empty type line: Messages[4]
};

struct GraphFileRead {
    GraphFileError error = GraphFileError::none;
    GraphFile file;
};

// Parses the whole file text; nothing is applied anywhere.
GraphFileRead parse_graph_file(const QByteArray &bytes);
GraphFileRead read_graph_file(const QString &path);

// Whether the file's sensor letter fits the station's unit type (0 torque, 1
// force); versions 1.0 to 1.2 compare the whole type line.
bool graph_file_type_matches(const GraphFile &file, int unit_type);

// Fills one set of the curve model from a parsed file (the set is cleared
// first). Markers go in as snug point first, then peak point.
void load_graph_file_into(CurveChart &chart, SeriesSet target, const GraphFile &file);

// The fixed 23-character number form: sign or blank, d.dddddddddddddd,
// "E", exponent sign and four digits.
QByteArray graph_number(double value);

// Builds the version 1.4 text of the actual set. unit_type 0 torque / 1
// force; ext_tf 'T' or 'F'.
QByteArray build_graph_file(const CurveChart &chart, int unit_type, char ext_tf);

// Writes the text at once (a failure leaves any older file whole).
bool write_graph_file(const QString &path, const QByteArray &text);

// Opening a graph file into a set of the chart, as the station does it:
// the file is parsed whole first; only an accepted file touches the chart.
struct GraphOpenState {
    bool connected = false; // types come from the file only while disconnected
    int unit_type = unit_type_torque;
    char ext_tf = 'T';      // external channel: 'T' torque, 'F' force
};

struct GraphOpenOutcome {
    int message = -1;      // Messages index to show (2, 3 or 4), -1 for none
    bool loaded = false;   // the target set now holds the file's curve
    int unit_type = unit_type_torque; // the station's unit type afterwards
    char ext_tf = 'T';     // external channel type afterwards
    bool ext_from_file = false; // the external unit is to be taken from this letter
    std::optional<int> snug_index, peak_index;
};

GraphOpenOutcome open_graph_file(CurveChart &chart, SeriesSet target, const GraphFileRead &read,
                                 const GraphOpenState &state);
