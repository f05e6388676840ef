#pragma once

// Which pages, sub-pages, buttons and menu commands an access level opens.
struct AccessInputs {
    int level = 0;                 // supervisor, 0..3
    int enable_param_password = 0; // > 0: level 0 cannot edit the sensor parameters
    int enable_set_password = 0;   // > 0: level 0 cannot open the settings
    bool parameters_shown = false; // the "Parameters" page is shown (a sensor is connected)
    bool ctrl_alt_pressed = false; // Ctrl and Alt held when the PIN dialog was confirmed
    bool supervisor_code = false;  // the confirmed text was the supervisor code
};

struct AccessView {
    bool parameter_sub_pages_enabled = false; // the four sub-pages of "Parameters"
    bool settings_enabled = false;            // "SET" and the "Settings" command
    bool calibration_shown = false;           // the "Calibration" page
    bool calibration_items_visible = false;   // argument of HideCalibItems
    bool calibration_editing_enabled = false; // calibration sub-pages and their store button
    bool master_language_visible = false;     // "Create Master Language File"
};

AccessView access_view(const AccessInputs &in);
