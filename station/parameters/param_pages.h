#pragma once

#include <QString>
#include <optional>
#include <vector>

// The "Parameters" and "Calibration" pages as data: every sub-page, the
// parameter groups on it and the controls of each group. The window builds
// its controls from this table, so every control carries its name
// (kind, "pp" or "cp", the number as two upper-case hex digits) from the
// start, and the handlers find table and number again from that name.

enum class ParamTableKind { params, calib };

enum class ParamWidget {
    edit,   // edit with unit label
    list,   // selection list; the item position is the raw value
    octets, // four edits for the numbers n .. n+3 (addresses)
    text,   // one edit for a 16-character text
};

struct ParamGroupDescriptor {
    int number = 0;
    ParamWidget widget = ParamWidget::edit;
    const char *caption = "";
    std::vector<const char *> items; // list items, position = raw value
    // Numeric edits carry a jog wheel and an up and a down button.
    bool has_wheel() const { return widget == ParamWidget::edit; }
    int numbers() const { return widget == ParamWidget::octets ? 4 : 1; }
};

struct ParamSubPageDescriptor {
    const char *name;    // object name of the sub-page
    const char *caption;
    ParamTableKind table;
    std::vector<ParamGroupDescriptor> groups;
};

// PageControl2 ("Parameters") and PageControl3 ("Calibration"), in tab order.
const std::vector<ParamSubPageDescriptor> &parameter_sub_pages();
const std::vector<ParamSubPageDescriptor> &calibration_sub_pages();

// Sub-page names the access levels refer to.
namespace param_sub_page {
inline constexpr const char *control_mode = "ts_control_mode";
inline constexpr const char *angle_control_mode = "ts_angle_control_mode";
inline constexpr const char *communication = "ts_communication_interface";
inline constexpr const char *signal_conditioning = "ts_signal_conditioning";
inline constexpr const char *sensor_specification = "ts_sensor_specification";
inline constexpr const char *sensor_calibration = "ts_sensor_calibration";
inline constexpr const char *sensor_calibration2 = "ts_sensor_calibration2";
inline constexpr const char *compensation = "ts_compensation";
} // namespace param_sub_page

// "ed", params, 0x0A -> "ed_pp_0A".
QString param_control_name(const char *kind, ParamTableKind table, int number);

// Table and number from a control's name: "pp" or "cp" at characters 4 and 5,
// the number in hex at characters 7 and 8. Nothing for any other name.
struct ParamControlRef {
    QString kind; // "ed", "cb", "jw", "bu", "bd", "lu", "gb"
    ParamTableKind table = ParamTableKind::params;
    int number = 0;
};
std::optional<ParamControlRef> parse_param_control_name(const QString &name);
