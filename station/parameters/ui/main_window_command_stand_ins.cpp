// Steps of the main window's commands that other windows fill in. Each
// stands where the design puts it, so the commands read complete; the
// parameter files, the access levels and the results export replace the
// bodies.

#include "core/ui/main_window.h"





// Filled by the results export: the export dialog for the grid's rows.
