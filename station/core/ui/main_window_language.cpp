/*
 * Both functions have empty bodies, so calling them changes nothing.
 */
#include "core/ui/main_window.h"

void TForm1::loadlanguage(const QString &) {}
void TForm1::write_master_language_file() {}
