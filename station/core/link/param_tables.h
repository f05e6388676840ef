#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// One sensor or calibration parameter. `original_value` / `original_text`
// hold what the sensor last knew; a difference from `Value` / `text` marks
// the entry as waiting for upload.
struct Param_t {
    bool implemented = false;
    int32_t Value = 0;
    int32_t original_value = 0;
    int32_t max = 0;
    int32_t min = 0;
    QString text;
    QString original_text;
};

// Indexed by the parameter number of the protocol: 0..239 numeric entries,
// 240..254 texts of 16 characters on the wire, 255 only addresses the list
// of implemented numbers.
constexpr int param_count = 256;
constexpr int first_text_param = 0xF0;
constexpr int last_text_param = 0xFE;
constexpr int param_list_number = 0xFF;
using ParamTable = std::array<Param_t, param_count>;

inline bool is_text_param(int number) { return number >= first_text_param && number <= last_text_param; }

// Reset on connect: every entry unknown, limits 0..65535; texts are kept.
void reset_for_connect(ParamTable &table);

// The upload rule: numeric entries 0..239 while `Value` differs from
// `original_value`, text entries 240..254 while `text` differs from
// `original_text`; `implemented` is not consulted.
bool upload_pending(const ParamTable &table, int number);

// Parameter numbers the station itself relies on.
namespace param_no {
constexpr int trigger_mode = 0x02;
constexpr int window1_min = 0x03;
constexpr int window1_max = 0x04;
constexpr int window2_min = 0x05;
constexpr int window2_max = 0x06;
constexpr int angle_trigger_level = 0x07;
constexpr int min_angle = 0x08;
constexpr int max_angle = 0x09;
} // namespace param_no
namespace calib_no {
constexpr int cal_pos = 0x00;
constexpr int default_offset = 0x02;
constexpr int max_offset_deviation = 0x03;
constexpr int encoder_resolution = 0x04;
constexpr int range_base = 0x05;
constexpr int range_exponent = 0x06;
constexpr int sensor_type = 0x07;
constexpr int compensation_table_first = 0x30;
constexpr int compensation_table_last = 0x73;
constexpr int sensor_identification = 0xF0;
constexpr int sensor_serial = 0xF1;
} // namespace calib_no

// Calibration parameter 7: 0, 1, 4, 6 and 8 mean a torque sensor.
bool sensor_type_is_torque(int32_t sensor_type);

// Range base and exponent for the torque scaling; unset unless implemented.
std::optional<int> implemented_value(const ParamTable &table, int number);
