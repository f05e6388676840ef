#include "core/curves/graph_file.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <string>

namespace {

// Field count of each version's sample lines; the last field takes the rest.
constexpr int field_counts[6] = {3, 4, 5, 6, 7, 8};

// Splits on CR LF, LF or CR alone, as the station reads text files.
std::vector<QByteArray> split_lines(const QByteArray &bytes)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.push_back(bytes.mid(start));
    return lines;
}

// Any decimal number: leading blanks, a sign, "." and an optional exponent.
// An empty field is 0; so is one that is no number (hand-edited files).
double read_number(const QByteArray &field)
{
    const QByteArray t = field.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok); // C locale: "." always
    return ok && std::isfinite(v) ? v : 0;
}

std::vector<QByteArray> split_fields(const QByteArray &line, int count)
{
    std::vector<QByteArray> fields;
    qsizetype start = 0;
    while (int(fields.size()) < count - 1) {
        const qsizetype semi = line.indexOf(';', start);
        if (semi < 0)
            break;
        fields.push_back(line.mid(start, semi - start));
        start = semi + 1;
    }
    fields.push_back(line.mid(start));
    fields.resize(size_t(count));
    return fields;
}

} // namespace

std::optional<int> GraphFile::snug_index() const
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].marker == 'S')
            return int(i);
    return peak_index();
}

std::optional<int> GraphFile::peak_index() const
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].marker == 'P')
            return int(i);
    return std::nullopt;
}

GraphFileRead parse_graph_file(const QByteArray &bytes)
{
    GraphFileRead r;
    const std::vector<QByteArray> lines = split_lines(bytes);
    if (lines.empty()) {
        r.error = GraphFileError::unreadable;
        return r;
    }
    static const char *const versions[6] = {"KQG V1.0", "KQG V1.1", "KQG V1.2", "KQG V1.3", "KQG V1.4", "KQG V1.5"};
    int version = -1;
    for (int v = 0; v < 6; ++v)
        if (lines[0] == versions[v])
            version = v;
    if (version < 0) {
        r.error = GraphFileError::unknown_format;
        return r;
    }
    if (lines.size() < 2) {
        r.error = GraphFileError::unreadable;
        return r;
    }
    GraphFile &f = r.file;
    f.version = version;
    f.type_line = QString::fromLatin1(lines[1]);
    if (version >= 3) {
        if (lines[1].isEmpty()) {
            r.error = GraphFileError::unreadable;
            return r;
        }
        f.sensor_letter = lines[1][0];
        f.external_letter = lines[1].size() > 1 ? lines[1][1] : '\0';
    } else {
        f.sensor_letter = lines[1] == "T" ? 'T' : (lines[1] == "F" ? 'F' : '\0');
    }
    const int count = field_counts[version];
    f.samples.reserve(lines.size() - 2);
    for (size_t li = 2; li < lines.size(); ++li) {
        const QByteArray &line = lines[li];
        if (!line.contains(';'))
            continue;
        const std::vector<QByteArray> fld = split_fields(line, count);
        GraphFileSample s;
        s.torque = read_number(fld[0]);
        s.angle = read_number(fld[1]);
        s.time = read_number(fld[2]);
        if (version == 1) {
            s.speed = read_number(fld[3]);
            s.power = std::fabs(s.torque * 2 * std::numbers::pi * *s.speed / 60);
        } else if (version >= 2 && !fld[3].trimmed().isEmpty()) {
            s.speed = read_number(fld[3]);
            s.power = read_number(fld[4]);
        }
        if (version >= 3 && !fld[5].trimmed().isEmpty())
            s.external = read_number(fld[5]);
        if (version >= 4) {
            const QByteArray m = fld[6].trimmed();
            if (!m.isEmpty())
                s.marker = m[0] == 'P' ? 'P' : (m[0] == 'S' ? 'S' : m[0]);
        }
        f.samples.push_back(s);
    }
    return r;
}

GraphFileRead read_graph_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GraphFileRead r;
        r.error = GraphFileError::unreadable;
        return r;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        GraphFileRead r;
        r.error = GraphFileError::unreadable;
        return r;
    }
    return parse_graph_file(bytes);
}

bool graph_file_type_matches(const GraphFile &file, int unit_type)
{
    if (file.version <= 2)
        return unit_type == 0 ? file.type_line == "T" : file.type_line == "F";
    return unit_type == 0 ? file.sensor_letter == 'T' : (unit_type == 1 && file.sensor_letter == 'F');
}

void load_graph_file_into(CurveChart &chart, SeriesSet target, const GraphFile &file)
{
    chart.clear_set(target);
    const SeriesSetNumbers &n = numbers_of(target);
    for (int num : target == SeriesSet::actual ? actual_series : reference_series)
        chart.series(num).reserve(file.samples.size());
    for (const GraphFileSample &s : file.samples) {
        chart.series(n.torque_angle).add(s.angle, s.torque);
        chart.series(n.torque_time).add(s.time, s.torque);
        if (s.speed) {
            chart.series(n.speed_time).add(s.time, *s.speed);
            chart.series(n.speed_angle).add(s.angle, *s.speed);
            chart.series(n.power_time).add(s.time, s.power.value_or(0));
            chart.series(n.power_angle).add(s.angle, s.power.value_or(0));
        }
        if (s.external) {
            chart.series(n.external_angle).add(s.angle, *s.external);
            chart.series(n.external_time).add(s.time, *s.external);
        }
    }
    // Point 0 is the snug point and point 1 the peak, whatever order the
    // lines have; a peak that was its own snug point fills both, as the
    // evaluation does, so a loaded curve is written back unchanged.
    const auto add_marker = [&](int i) {
        const GraphFileSample &s = file.samples[size_t(i)];
        chart.series(n.markers_angle).add(s.angle, s.torque);
        chart.series(n.markers_time).add(s.time, s.torque);
    };
    const auto snug = file.snug_index();
    const auto peak = file.peak_index();
    if (snug)
        add_marker(*snug);
    if (peak)
        add_marker(*peak);
    for (size_t i = 0; i < file.samples.size(); ++i)
        if (file.samples[i].marker && int(i) != snug.value_or(-1) && int(i) != peak.value_or(-1))
            add_marker(int(i));
}

QByteArray graph_number(double value)
{
    if (!std::isfinite(value))
        value = 0;
    char mantissa[32];
    // "%.14E" gives d.ddddddddddddddE+xx; the exponent is rewritten to four
    // digits. Rounding of the mantissa may carry into the exponent, which
    // printf already did.
    std::snprintf(mantissa, sizeof mantissa, "%.14E", std::fabs(value));
    std::string text(mantissa);
    const size_t e = text.find('E');
    const int exponent = std::stoi(text.substr(e + 1));
    char out[40];
    std::snprintf(out, sizeof out, "%c%s%c%04d", std::signbit(value) && value != 0 ? '-' : ' ',
                  text.substr(0, e + 1).c_str(), exponent < 0 ? '-' : '+', std::abs(exponent));
    return QByteArray(out);
}

QByteArray build_graph_file(const CurveChart &chart, int unit_type, char ext_tf)
{
    const SeriesSetNumbers &n = actual_numbers;
    const ChartSeries &over_angle = chart.series(n.torque_angle);
    const ChartSeries &over_time = chart.series(n.torque_time);
    const ChartSeries &speed = chart.series(n.speed_time);
    const ChartSeries &pwr = chart.series(n.power_time);
    const ChartSeries &external = chart.series(n.external_time);
    const ChartSeries &markers = chart.series(n.markers_time);

    QByteArray out;
    out.reserve(qsizetype(over_angle.count()) * 110 + 32);
    out += "KQG V1.4\r\n";
    out += unit_type == 0 ? 'T' : 'F';
    out += ext_tf == 'T' ? 'T' : 'F';
    out += "\r\n";

    // Speed, power and the external channel pair with a torque sample by its
    // time: each of them was added with the time of its own torque sample,
    // in the same order, so a sample without speed (a gap in the speed
    // samples) leaves its fields empty and the rest stay with their samples.
    size_t next_speed = 0;
    size_t next_external = 0;
    for (size_t i = 0; i < over_angle.count(); ++i) {
        const double torque = over_angle.y(i);
        const double time = i < over_time.count() ? over_time.x(i) : 0;
        out += graph_number(torque);
        out += ';';
        out += graph_number(over_angle.x(i));
        out += ';';
        out += graph_number(time);
        out += ';';
        if (next_speed < speed.count() && next_speed < pwr.count() && speed.x(next_speed) == time) {
            out += graph_number(speed.y(next_speed));
            out += ';';
            out += graph_number(pwr.y(next_speed));
            ++next_speed;
        } else {
            out += ';';
        }
        out += ';';
        if (next_external < external.count() && external.x(next_external) == time) {
            out += graph_number(external.y(next_external));
            ++next_external;
        }
        out += ';';
        const auto marks = [&](size_t m) {
            return markers.count() > m && markers.y(m) == torque && markers.x(m) == time;
        };
        if (marks(1))
            out += 'P';
        else if (marks(0))
            out += 'S';
        out += "\r\n";
    }
    return out;
}

bool write_graph_file(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

GraphOpenOutcome open_graph_file(CurveChart &chart, SeriesSet target, const GraphFileRead &read,
                                 const GraphOpenState &state)
{
    GraphOpenOutcome out;
    out.unit_type = state.unit_type;
    out.ext_tf = state.ext_tf;
    if (read.error == GraphFileError::unknown_format) {
        out.message = 3;
        return out;
    }
    if (read.error != GraphFileError::none) {
        out.message = 4;
        return out;
    }
    const GraphFile &f = read.file;
    int unit_type = state.unit_type;
    if (!state.connected)
        unit_type = (f.version <= 2 ? f.type_line == "T" : f.sensor_letter == 'T') ? 0 : 1;
    // A refused file changes nothing: the types are taken over only together
    // with the curve.
    if (!graph_file_type_matches(f, unit_type)) {
        out.message = 2;
        return out;
    }
    out.unit_type = unit_type;
    if (!state.connected && f.version >= 3) {
        out.ext_from_file = true;
        out.ext_tf = f.external_letter == 'T' ? 'T' : 'F';
    }
    load_graph_file_into(chart, target, f);
    out.loaded = true;
    out.snug_index = f.snug_index();
    out.peak_index = f.peak_index();
    return out;
}
