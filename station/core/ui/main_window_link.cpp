#include "core/ui/main_window.h"

QByteArray TForm1::parse_string(const QByteArray &buffer) { return buffer; }
void TForm1::Timer2Timer() {}
void TForm1::Timer1Timer() {}
