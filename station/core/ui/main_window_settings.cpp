/*
 * Both functions have empty bodies, so settings are neither read nor written.
 */
#include "core/ui/main_window.h"

void TForm1::restore_ini_values() {}
void TForm1::store_ini_values() {}
