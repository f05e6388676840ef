#include "core/ui/main_window.h"

// The results grid comes with the result datasets; until then there is no
// header to rebuild.
void TForm1::set_stringgrid_header() {}
