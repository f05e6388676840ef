#pragma once

#include "core/platform/clock.h"
#include "core/results/result_dataset.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class ResultsTable;

// One result of the external tool controller.
struct IvrelTelegram {
    int type = 0; // 0 fixed-column telegram, 1 semicolon telegram
    int result = 0;
    double torque = 0;
    double angle = 0;
    std::array<double, 8> step_torque{};
    std::array<double, 8> step_angle{};
    std::optional<QString> partno; // type 1: the part number it carries
};

// Pairs tool-controller results with sensor results that arrive within the
// waiting window (either order) and writes them into columns 25..43 of that
// result's row. Times come from the injected monotonic clock.
class ToolControllerPairing {
public:
    explicit ToolControllerPairing(const Clock &clock = steady_clock()) : clock_(&clock) {}
    void set_clock(const Clock &clock) { clock_ = &clock; }

    int ivrel_wait = 10; // window in 100 ms steps; 0 never pairs

    // Connect: nothing pending, no result to pair with.
    void clear();

    enum class Taken { IntoResultRow, Pending, Dropped };
    // A telegram arrived. When the sensor result of this tightening is in
    // (within the window) its row gets the values; a result whose row is gone
    // (grid emptied) takes nothing. Otherwise the telegram waits for the next
    // result.
    Taken take_telegram(const IvrelTelegram &t, ResultsTable &table);

    // A sensor result is about to be added as `row` with stamp `result_date`
    // (by the result recorder). True when a pending telegram went into it.
    bool attach(double result_date, ResultRow &row);
    // A sensor result arrived that took no grid row (recording off, grid
    // full): a telegram of its tightening has no row to go into.
    void result_without_row();

    int written_row = -1; // the row the last telegram went into

    bool ivrel_result_valid = false;
    IvrelTelegram pending;
    int64_t ivrel_result_date = 0; // clock time of the last telegram

private:
    bool within_window(int64_t a, int64_t b) const;

    const Clock *clock_;
    bool has_result_ = false;
    QString result_stamp_; // DATECOL text of the last result's row
    int64_t result_time_ = 0;
};

// Writes a telegram's values into columns 25..43 of a row. `immediate`: the
// result was already in (type 1 writes torque and angle with 3 decimals);
// otherwise a pending telegram going into a new row (6 and 2 decimals).
void write_ivrel_columns(ResultRow &row, const IvrelTelegram &t, bool immediate);
