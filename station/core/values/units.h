#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

// The eight torque and eight force units (index 1..8) with their factors per
// N·m or per N. Index 0 is unused so that the tables read like the settings.
struct UnitEntry {
    const char *text; // UTF-8
    double factor;
};

// Units per type; the settings and the unit buttons count 1..unit_count.
inline constexpr int unit_count = 8;

inline constexpr std::array<UnitEntry, unit_count + 1> unit_t{{{"", 0},
                                                  {"mNm", 1000},
                                                  {"cNm", 100},
                                                  {"Nm", 1},
                                                  {"In.Oz", 141.611928936},
                                                  {"In.lbs", 8.850745454},
                                                  {"Ft.lbs", 0.737562121},
                                                  {"kgf\u00B7cm", 10.19716},
                                                  {"kgf\u00B7m", 0.1019716}}};

inline constexpr std::array<UnitEntry, unit_count + 1> unit_f{{{"", 0},
                                                  {"mN", 1000},
                                                  {"cN", 100},
                                                  {"N", 1},
                                                  {"kN", 0.001},
                                                  {"lbf", 0.22480902},
                                                  {"ozf", 3.59694309},
                                                  {"gf", 101.971621},
                                                  {"kgf", 0.101971621}}};

constexpr int unit_type_torque = 0;
constexpr int unit_type_force = 1;
constexpr int default_unit_selected = 3;

// A unit index that names no table entry falls back to the default (Nm / N).
int valid_unit_index(int index);
QString unit_text(int unit_type, int index);
double unit_factor_of(int unit_type, int index);

// fixed(p, d): rounded to at most p significant digits and to d decimals,
// whichever keeps fewer digits, written with exactly d decimals after ".";
// a number with more than p digits before the point is written in exponent
// form. Locale-free.
QString fixed(int p, int d, double value);

// Decimals for a full scale expressed in the selected unit; nullopt below
// 0.0001 (no row of the table matches).
std::optional<int> decimals_for_full_scale(double full_scale);

// Speed, power and angle unit texts for torque or force sensors.
struct AxisUnitTexts {
    QString speed;
    QString power;
    QString angle;
};
AxisUnitTexts axis_unit_texts(int unit_type);

// Converts raw counts and sensor-unit values into texts in the selected unit.
// The measuring range comes from calibration parameters 5 (base) and 6
// (exponent + 0x80); a raw count of 32000 is the full scale.
class TorqueScale {
public:
    // Range known only when both parameters are implemented.
    void set_range(std::optional<int> base, std::optional<int> exponent);
    void set_unit(int unit_type, int unit_selected);

    bool range_known() const { return base_.has_value() && exponent_.has_value(); }
    double full_scale() const; // sensor unit; 0 when unknown
    double unit_factor() const { return unit_factor_; }
    QString unit_string() const { return unit_string_; }
    int unit_type() const { return unit_type_; }
    int unit_selected() const { return unit_selected_; }

    double get_torque_nm(int raw) const;
    double get_torque(int raw) const;
    QString get_torque_string(int raw) const;
    // `chart_extremes` gives the largest and smallest value on the chart's
    // left axis; used for the decimals while the range is unknown.
    QString get_torque_string_value(double v, const std::function<std::pair<double, double>()> &chart_extremes = {});
    QString get_torque_string_value_loaded(double v) const;

    // Decimals of the last text made from a value; 255 while the range is unknown.
    int global_digits = 255;

private:
    std::optional<int> base_;
    std::optional<int> exponent_;
    int unit_type_ = unit_type_torque;
    int unit_selected_ = default_unit_selected;
    double unit_factor_ = 1;
    QString unit_string_ = "Nm";
};

// The external channel's text: factor x v in fixed(10, digits).
QString get_ext_torque_string_value(double v, double ext_unit_factor, int ext_digits);

// Which value boxes gb0..gb23 are shown, in stacking order.
struct ValueItemInputs {
    int visible_values_main = 0x001F;
    bool sensor_measures_angle = false; // calibration parameter 4 not 0
    bool external_angle = false;
};
std::array<bool, 24> visible_value_items(const ValueItemInputs &in);
