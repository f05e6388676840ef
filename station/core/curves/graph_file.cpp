/*
 * Converts recorded curves between graph file text and the series of the chart. On the way in, the
 * text is parsed into a GraphFile first, then checked against the station's unit type, and the
 * chart is cleared and filled only after that. On the way out, the text is built from the actual
 * set and handed to a separate writer. Both directions rely on the same marker rule: point 0 is
 * the snug point, point 1 the peak, and a lone 'P' in the text stands for both.
 */
#include "core/curves/graph_file.h"
#include "core/platform/text_lines.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <numbers>
#include <array>
#include <charconv>
#include <string_view>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Field count of each version's sample lines; the last field takes the rest.
constexpr int field_counts[6] = {3, 4, 5, 6, 7, 8};

// Any decimal number: leading blanks, a sign, "." and an optional exponent.
// An empty field is 0; so is one that is no number (hand-edited files).
double read_number(const char *begin, const char *end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin == end)
        return 0;
    bool negative = false;
    // from_chars accepts no leading '+', so the sign is taken off here and applied to the result.
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    // from_chars would take "inf", "nan" and a second sign; none of them is
    // a number of a graph file.
    if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v, std::chars_format::general);
    // The whole field has to be used up: "12x" gives 0, not 12, and so does "1e999", which is out
    // of range.
    if (ec != std::errc() || ptr != end || !std::isfinite(v))
        return 0;
    return negative ? -v : v;
}

double read_number(std::string_view field) { return read_number(field.data(), field.data() + field.size()); }

// Tells a missing value from a written zero, which read_number cannot, as it returns 0 for both.
bool blank(std::string_view field) { return field.find_first_not_of(" \t") == std::string_view::npos; }

// The fields of one sample line; the last one takes the rest of the line,
// missing ones are empty.
std::array<std::string_view, 8> split_fields(std::string_view line, int count)
{
    std::array<std::string_view, 8> fields{};
    // With count 3, "1;2" leaves the third field empty, while "1;2;3;4" puts "3;4" into it, which
    // read_number then takes as 0.
    for (int f = 0; f < count - 1; ++f) {
        const size_t semi = line.find(';');
        if (semi == std::string_view::npos) {
            fields[size_t(f)] = line;
            return fields;
        }
        fields[size_t(f)] = line.substr(0, semi);
        line.remove_prefix(semi + 1);
    }
    fields[size_t(count - 1)] = line;
    return fields;
}

} // namespace

std::optional<int> GraphFile::snug_index() const
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].marker == 'S')
            return int(i);
    // Callers that need to know whether the snug point has its own marker must compare this result
    // with peak_index().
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
    const std::vector<std::string_view> lines = split_lines_any_break(bytes);
    if (lines.empty()) {
        r.error = GraphFileError::unreadable;
        return r;
    }
    static const char *const versions[6] = {"KQG V1.0", "KQG V1.1", "KQG V1.2", "KQG V1.3", "KQG V1.4", "KQG V1.5"};
    int version = -1;
    // The whole line must match, so even a trailing blank makes the format unknown. The position
    // found is the minor version and later selects the entry of field_counts.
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
    const std::string_view type = lines[1];
    f.type_line = QString::fromLatin1(type.data(), qsizetype(type.size()));
    // From version 1.3 on the two letters are read by position: "TF" is a torque sensor with
    // external letter F. The sensor letter is not checked here; graph_file_type_matches refuses
    // what is neither T nor F.
    if (version >= 3) {
        if (type.empty()) {
            r.error = GraphFileError::unreadable;
            return r;
        }
        f.sensor_letter = type[0];
        f.external_letter = type.size() > 1 ? type[1] : '\0';
    } else {
        f.sensor_letter = type == "T" ? 'T' : (type == "F" ? 'F' : '\0');
    }
    const int count = field_counts[version];
    // The check for two lines above keeps this subtraction from wrapping around.
    f.samples.reserve(lines.size() - 2);
    for (size_t li = 2; li < lines.size(); ++li) {
        const std::string_view line = lines[li];
        // Skips blank lines and other text without a separator, so sample indices count accepted
        // lines, not lines of the file.
        if (line.find(';') == std::string_view::npos)
            continue;
        const auto fld = split_fields(line, count);
        GraphFileSample s;
        s.torque = read_number(fld[0]);
        s.angle = read_number(fld[1]);
        s.time = read_number(fld[2]);
        // Version 1.1 has a speed field but none for power, so power is computed from torque and
        // rpm: 10 N·m at 60 rpm gives about 62.8 W. An empty speed field counts as 0 here, whereas
        // later versions leave both values unset.
        if (version == 1) {
            s.speed = read_number(fld[3]);
            s.power = std::fabs(s.torque * 2 * std::numbers::pi * *s.speed / 60);
        } else if (version >= 2 && !blank(fld[3])) {
            s.speed = read_number(fld[3]);
            s.power = read_number(fld[4]);
        }
        if (version >= 3 && !blank(fld[5]))
            s.external = read_number(fld[5]);
        if (version >= 4) {
            // For a blank field the search returns npos; the minimum turns that into the field's
            // length, so substr gives an empty view instead of throwing.
            const std::string_view m = fld[6].substr(std::min(fld[6].size(), fld[6].find_first_not_of(" \t")));
            if (!m.empty())
                s.marker = m[0];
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
    // readAll returns whatever it got before a failure, so without this check a partly read curve
    // would pass as a complete one.
    if (file.error() != QFileDevice::NoError) {
        GraphFileRead r;
        r.error = GraphFileError::unreadable;
        return r;
    }
    return parse_graph_file(bytes);
}

bool graph_file_type_matches(const GraphFile &file, int unit_type)
{
    // The older formats compare the whole line, so "TF" under version 1.2 matches neither type.
    if (file.version <= 2)
        return unit_type == unit_type_torque ? file.type_line == "T" : file.type_line == "F";
    return unit_type == unit_type_torque ? file.sensor_letter == 'T'
                                         : (unit_type == unit_type_force && file.sensor_letter == 'F');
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
        // A sample without speed adds no point to the speed and power series, which may thus be
        // shorter than the torque series. Their points can't be paired by index, only by time.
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
    // Further marked samples, such as a second 'P', follow after the snug and peak points. The
    // fallback -1 equals no index, so a missing marker excludes nothing.
    for (size_t i = 0; i < file.samples.size(); ++i)
        if (file.samples[i].marker && int(i) != snug.value_or(-1) && int(i) != peak.value_or(-1))
            add_marker(int(i));
}

namespace {
// Appends the 23 characters of graph_number without temporary strings (a
// long curve writes hundreds of thousands of numbers).
void append_graph_number(QByteArray &out, double value)
{
    // to_chars would write "inf" or "nan", which have no 'e' for the search below to find.
    if (!std::isfinite(value))
        value = 0;
    char digits[40];
    // Scientific with 14 decimals gives d.dddddddddddddde+xx (or +xxx),
    // correctly rounded; a carry into the exponent is already applied.
    const auto res = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::scientific, 14);
    const int len = int(res.ptr - digits);
    int exponent = 0;
    const char *e = static_cast<const char *>(std::memchr(digits, 'e', size_t(len)));
    // Starts behind the 'e' and its sign, and takes two or three exponent digits alike.
    for (const char *p = e + 2; p < digits + len; ++p)
        exponent = exponent * 10 + (*p - '0');
    char text[23];
    // Negative zero gets a blank too, so zero has a single written form.
    text[0] = std::signbit(value) && value != 0 ? '-' : ' ';
    // The sixteen characters are one digit, the point and 14 decimals. For -12.5 to_chars gives
    // "1.25000000000000e+01", and the result is "-1.25000000000000E+0001".
    std::memcpy(text + 1, digits, 16);
    text[17] = 'E';
    text[18] = e[1];
    // Filled from the right, so missing places become leading zeros.
    for (int i = 22; i >= 19; --i) {
        text[i] = char('0' + exponent % 10);
        exponent /= 10;
    }
    out.append(text, 23);
}
} // namespace

QByteArray graph_number(double value)
{
    QByteArray out;
    append_graph_number(out, value);
    return out;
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
    // An estimate per line, not a limit: three numbers with separators and line end take 77 bytes,
    // all six take 146, plus one for a marker.
    out.reserve(qsizetype(over_angle.count()) * 110 + 32);
    out += "KQG V1.4\r\n";
    out += unit_type == unit_type_torque ? 'T' : 'F';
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
        append_graph_number(out, torque);
        out += ';';
        append_graph_number(out, over_angle.x(i));
        out += ';';
        append_graph_number(out, time);
        out += ';';
        // Exact comparison works because both series were given the same time value. The position
        // moves on only at a match: with torque at 0, 0.5 and 1 s and speed at 0 and 1 s, the
        // middle line stays empty and the second speed waits for the third. Each speed time must
        // therefore occur among the torque times, in the same order.
        if (next_speed < speed.count() && next_speed < pwr.count() && speed.x(next_speed) == time) {
            append_graph_number(out, speed.y(next_speed));
            out += ';';
            append_graph_number(out, pwr.y(next_speed));
            ++next_speed;
        } else {
            out += ';';
        }
        out += ';';
        if (next_external < external.count() && external.x(next_external) == time) {
            append_graph_number(out, external.y(next_external));
            ++next_external;
        }
        out += ';';
        const auto marks = [&](size_t m) {
            return markers.count() > m && markers.y(m) == torque && markers.x(m) == time;
        };
        // The peak is tested first, so a sample that is both points gets 'P' alone, which
        // snug_index() reads back as both.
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
    // Data goes to a temporary file, which takes the place of the target only in commit();
    // returning earlier discards it.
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
    // Preset with the station's present types, so each refusal below hands them back unchanged.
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
    // While disconnected the file decides the type, and whatever is not T is tried as force. A
    // letter such as 'X' thus becomes 1 and is still refused by the check below, as it is not 'F'.
    if (!state.connected)
        unit_type = (f.version <= 2 ? f.type_line == "T" : f.sensor_letter == 'T') ? 0 : 1;
    // A refused file changes nothing: the types are taken over only together
    // with the curve.
    if (!graph_file_type_matches(f, unit_type)) {
        out.message = 2;
        return out;
    }
    out.unit_type = unit_type;
    // Files up to version 1.2 have no external letter, so the station's own type stays. From 1.3
    // on, a missing letter counts as 'F'.
    if (!state.connected && f.version >= 3) {
        out.ext_from_file = true;
        out.ext_tf = f.external_letter == 'T' ? 'T' : 'F';
    }
    load_graph_file_into(chart, target, f);
    out.loaded = true;
    // These indices also hold for the torque series of the target set, since loading adds one
    // point per sample in file order.
    out.snug_index = f.snug_index();
    out.peak_index = f.peak_index();
    return out;
}
