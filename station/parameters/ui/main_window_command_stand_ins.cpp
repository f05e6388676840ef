// Steps of the main window's commands that other windows fill in. Each
// stands where the design puts it, so the commands read complete; the
// parameter files, the access levels and the results export replace the
// bodies.

#include "core/ui/main_window.h"

// Filled by the access levels: the level of `pass` and what it unlocks.
void TForm1::check_password(const QString &) {}

// Filled by the parameter files: both tables and the part data into `f`.
void TForm1::save_params(const QString &) {}

// Filled by the parameter files: `f` into the tables, uploaded by the poll.
void TForm1::read_params(const QString &, bool, bool) {}

// Filled by the parameter editor: the sensor stores its parameters.
void TForm1::btnParamSaveClick() { link.param_save_request = true; }

// Filled by the results export: the export dialog for the grid's rows.
