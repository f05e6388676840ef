// Steps of the connect and disconnect sequences that other windows fill in.
// Each stands in its sequence where the design puts it, so the sequence reads
// complete; the values window replaces the body.

#include "core/ui/main_window.h"

// Filled by the values window: its value boxes laid out for the connected
// sensor, without showing it.
void TForm1::show_values_window_items() {}
