#include "core/ui/main_window.h"
#include "exports/ui/form_values.h"
#include "parameters/ui/form_settings.h"
#include "parameters/ui/station_windows.h"

void TForm1::Settings1Click() { btn_setClick(); }

void TForm1::btn_setClick()
{
    if (!form_settings)
        return;
    form_settings->exec();
    recheck_access_level();
    status_panel(1)->setText(connection_target_text(*this));
    show_value_items();
    show_unit_items();
    // The values window lays out the chosen items when it opens.
    if (form_values && form_values->isVisible()) {
        form_values->close();
        lay_out_values_window();
        form_values->show();
    }
    apply_results_menu_settings();
}

// Access levels and their password check are not part of the station yet;
// until they are, the level stays as it is.
void TForm1::recheck_access_level() {}
