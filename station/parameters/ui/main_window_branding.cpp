/*
 * Gives the main window's set_color an empty body, so a call changes nothing.
 */
#include "core/ui/main_window.h"

void TForm1::set_color(int) {}
