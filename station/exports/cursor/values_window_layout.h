#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Where the boxes gb0..gb21 of the values window stand: shown boxes stacked
// in index order from top 1, 50 pixels each; the client height follows.
struct ValuesWindowLayout {
    static constexpr int box_count = 22;
    static constexpr int box_height = 50;
    std::array<int, box_count> top{}; // -1: hidden
    int client_height = 0;
};

// `mask`: bit i shows box i (setting visible_items_values). Without angle
// measurement (calibration parameter 4 is 0) the angle, speed, power and
// trigger-angle boxes (3, 5..13) stay hidden; an external angle encoder does
// not bring them back here.
ValuesWindowLayout values_window_layout(uint32_t mask, bool sensor_measures_angle);
