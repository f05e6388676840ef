#pragma once

#include <cstdint>
#include <optional>

// The A/D sum of the offset command: the status records after the start
// add their A/D field until 500 are summed; the first record that finds 500
// ends the sum, so exactly 500 values count.
class OffsetAverage {
public:
    static constexpr int32_t records = 500;

    void start()
    {
        ad_calc_average_count = 0;
        ad_calc_average_sum = 0;
        ad_calc_average = true;
    }
    void stop() { ad_calc_average = false; }
    // One status record's A/D field.
    void take(int32_t adc);
    // The sum is complete.
    bool finished() const { return !ad_calc_average && ad_calc_average_count == records; }

    bool ad_calc_average = false; // summing
    int64_t ad_calc_average_sum = 0;
    int32_t ad_calc_average_count = 0;
};

// The offset button: maximum offset deviation for calibration parameter 0,
// (3200 x 2^17) / parameter 0 with the fraction dropped; nothing for 0.
std::optional<int32_t> max_offset_deviation(int32_t cal_parameter_0);
// Average of the A/D sums, fraction dropped; nothing without a sample.
std::optional<int32_t> default_offset(int64_t sum, int64_t count);
