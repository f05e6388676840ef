#pragma once

#include <QList>

class QDialog;
class QWidget;
class Tform_settings;
class Tform_ip_sensors;
class Tform_progress;
class Tform_error;
class Tform_dio;
class Tform_about;
class Tform_confirm;
class Tform_messagebox;
class Tform_pin;
class TForm_scan;
class Tform_export;
class TForm_graph_export;
class Tform_cursor;
class Tform_values;

// The station's windows besides the main window. Each is created once at
// start-up, in this order, and lives until the program ends. Windows whose
// own code is not here yet are plain named dialogs.
extern Tform_settings *form_settings;
extern Tform_progress *form_progress;
extern Tform_error *form_error;
extern Tform_dio *form_dio;
extern Tform_pin *form_pin;
extern Tform_export *form_export;
extern Tform_about *form_about;
extern Tform_confirm *form_confirm;
extern TForm_graph_export *Form_graph_export;
extern Tform_ip_sensors *form_ip_sensors;
extern Tform_cursor *form_cursor;
extern Tform_values *form_values;
extern Tform_messagebox *form_messagebox;
extern QDialog *form_database;
extern QDialog *form_qs;
extern TForm_scan *Form_scan;

// Creates every window above in the start-up order, after the main window
// (Form1), whose settings the settings dialog works on.
// They have no parent: the main window's controls are found by name, and the
// dialogs' controls must not be found among them.
void create_station_windows();
// Deletes them again (program end, tests); the globals become null.
void destroy_station_windows();
// The main window (Form1, when set) followed by the windows above, in the
// order the program creates them; missing ones are left out.
QList<QWidget *> station_windows_in_creation_order();
