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

// The station's windows besides the main window. Each lives, once created,
// until the program ends. Windows whose own code is not here yet are plain
// named dialogs.
//
// Windows an operator seldom opens are built on first use, through their
// accessor (null while the station's windows are not created): they would
// cost memory and start-up time for nothing. A window built late takes the
// language file that is loaded.
Tform_settings *form_settings();
Tform_pin *form_pin();
Tform_export *form_export();
Tform_confirm *form_confirm();
TForm_graph_export *Form_graph_export();
Tform_ip_sensors *form_ip_sensors();
// The others are created at start-up, in the order below.
extern Tform_progress *form_progress;
extern Tform_error *form_error;
extern Tform_dio *form_dio;
extern Tform_about *form_about;
extern Tform_cursor *form_cursor;
extern Tform_values *form_values;
extern Tform_messagebox *form_messagebox;
extern QDialog *form_database;
extern QDialog *form_qs;
extern TForm_scan *Form_scan;

// Creates the windows built at start-up, after the main window (Form1),
// whose settings the settings dialog works on; the others follow on use.
// They have no parent: the main window's controls are found by name, and the
// dialogs' controls must not be found among them.
void create_station_windows();
// Deletes them again (program end, tests); the globals become null.
void destroy_station_windows();
// The main window (Form1, when set) followed by every window above (those
// built on use are built now), in the order of the language files' forms;
// missing ones are left out.
QList<QWidget *> station_windows_in_creation_order();
