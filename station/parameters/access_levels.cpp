#include "parameters/access_levels.h"

AccessView access_view(const AccessInputs &in)
{
    AccessView v;
    v.parameter_sub_pages_enabled = !(in.level == 0 && in.enable_param_password > 0);
    v.settings_enabled = !(in.level == 0 && in.enable_set_password > 0) && !in.parameters_shown;
    v.calibration_shown = in.level > 1 && in.parameters_shown;
    // With the page hidden every group is put back, ready for the next show.
    v.calibration_items_visible = v.calibration_shown ? in.ctrl_alt_pressed : true;
    v.calibration_editing_enabled = in.level > 2;
    v.master_language_visible = in.level > 2 && in.supervisor_code;
    return v;
}
