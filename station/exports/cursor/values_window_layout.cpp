/*
 * Stacks the shown boxes without gaps, so hidden ones take no height: mask 0x5 puts box 0 at 1,
 * box 2 at 51 and gives height 106.
 */
#include "exports/cursor/values_window_layout.h"

ValuesWindowLayout values_window_layout(uint32_t mask, bool sensor_measures_angle)
{
    ValuesWindowLayout l;
    int next_top = 1;
    for (int i = 0; i < ValuesWindowLayout::box_count; ++i) {
        const bool needs_angle = i == 3 || (i >= 5 && i <= 13);
        const bool shown = (mask >> i & 1u) && (sensor_measures_angle || !needs_angle);
        l.top[size_t(i)] = shown ? next_top : -1;
        if (shown)
            next_top += ValuesWindowLayout::box_height;
    }
    l.client_height = next_top + 5;
    return l;
}
