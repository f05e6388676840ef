#pragma once

#include "core/peripherals/foot_switch.h" // KeyboardOutputValues

#include <QString>
#include <array>
#include <functional>

class ResultsTable;

// What the peripheral inputs need from other parts of the main window
// (results grid, curves, dialogs, parameter files). Each is optional: an
// unset hook means that part is not there and the step does nothing.
struct PeripheralHooks {
    std::function<void()> stop_recording;                          // BtnStopClick
    std::function<void(const QString &)> show_message;            // the station's message box
    std::function<void()> clear_results;
    std::function<void(const QString &code)> restore_result_datasets; // long-term mode
    std::function<ResultsTable *()> results_table;
    std::function<void(int row)> results_row_changed;            // tool-controller columns written
    std::function<bool()> curve_triggered;                       // a tightening is under way
    std::function<void()> add_curve;                             // curve series button
    std::function<KeyboardOutputValues()> keyboard_values;
    // The scan dialog (TForm_scan) and the four scanned flags.
    std::function<bool()> scan_dialog_visible;
    std::function<void(const QString &)> scan_dialog_enter;
    std::function<void(int item)> show_scan_dialog;
    std::function<std::array<bool, 4>()> scanned_flags;
    // Parameter file of a scanned code: set read_params_request(_filename),
    // and whether the request is still waiting.
    std::function<void(const QString &file)> request_parameter_file;
    std::function<bool()> parameter_file_pending;
};
