#pragma once

class QWidget;
struct MainWindowControls;

// The station's main window as its other windows see it, without the
// window's own header: the widget (to place a box over it or to own one) and
// the controls whose text a dialog shows. Both are null while there is no
// main window.
QWidget *main_window_widget();
const MainWindowControls *main_window_controls();
