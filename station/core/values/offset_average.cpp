/*
 * Collects the A/D sum while ad_calc_average is set and does the two integer divisions of the
 * offset command.
 */
#include "core/values/offset_average.h"

void OffsetAverage::take(int32_t adc)
{
    if (!ad_calc_average)
        return;
    if (ad_calc_average_count < records) {
        ad_calc_average_sum += adc;
        ++ad_calc_average_count;
    } else {
        ad_calc_average = false;
    }
}

std::optional<int32_t> max_offset_deviation(int32_t cal_parameter_0)
{
    if (cal_parameter_0 == 0)
        return std::nullopt;
    constexpr int64_t full = 3200LL * 131072LL; // 3200 x 2^17
    // Parameter 1000 gives 419430400 / 1000 = 419430.
    return int32_t(full / cal_parameter_0);
}

std::optional<int32_t> default_offset(int64_t sum, int64_t count)
{
    if (count <= 0)
        return std::nullopt;
    // Truncates towards zero: -7 over 2 gives -3.
    return int32_t(sum / count);
}
