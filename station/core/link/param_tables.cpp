/*
 * Keeps the rules on parameter tables that the connect and upload steps share: what a fresh entry
 * looks like, when an entry differs from the sensor's copy, and when its value counts as known.
 */
#include "core/link/param_tables.h"

void reset_for_connect(ParamTable &table)
{
    for (Param_t &p : table) {
        // Both values are cleared together; otherwise upload_pending would report the entry as
        // changed.
        p.Value = 0;
        p.original_value = 0;
        p.implemented = false;
        p.min = 0;
        p.max = 65535;
    }
}

bool upload_pending(const ParamTable &table, int number)
{
    if (number < 0 || number > last_text_param)
        return false;
    const Param_t &p = table[size_t(number)];
    return is_text_param(number) ? p.text != p.original_text : p.Value != p.original_value;
}

bool sensor_type_is_torque(int32_t sensor_type)
{
    switch (sensor_type) {
    case 0:
    case 1:
    case 4:
    case 6:
    case 8:
        return true;
    default:
        return false;
    }
}

std::optional<int> implemented_value(const ParamTable &table, int number)
{
    // Unset keeps an entry the sensor did not list apart from a real value of 0.
    if (number < 0 || number >= param_count || !table[size_t(number)].implemented)
        return std::nullopt;
    return table[size_t(number)].Value;
}
