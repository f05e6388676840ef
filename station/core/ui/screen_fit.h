#pragma once

class QWidget;

// Keeps a top-level window inside the available area of its screen (the
// screen minus panels): a window larger than that area is made smaller, as
// far as its minimum size allows, and one reaching past an edge is moved
// back in, its title bar first. Windows centred on a small main window could
// otherwise open with their title bar above the screen, out of reach.
void keep_on_screen(QWidget *window);
