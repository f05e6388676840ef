// Steps of the connect and disconnect sequences that other windows fill in.
// Each stands in its sequence where the design puts it, so the sequence reads
// complete; the parameter editor replaces the bodies.

#include "core/ui/main_window.h"

// Filled by the parameter editor: the stored password sets the access level.
void TForm1::check_password() {}

// Filled by the parameter editor: the parameter and calibration pages show
// the tables the connect sequence has read.
void TForm1::refresh_values() {}

// Filled by the parameter editor: the connected sensor's parameters as a
// parameter file in the documents folder (the disconnect deletes it).
void TForm1::save_connected_sensor_snapshot() {}

