#include "core/ui/main_window.h"

void TForm1::receive_serial_input() {}
void TForm1::BtnConnectClick() {}
void TForm1::BtnDisconnectClick() {}
