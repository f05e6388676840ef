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
// All but the cursor and values windows are built on first use: an operator
// opens most of them seldom or never, and building them all at start costs
// memory and start-up time for nothing. A window built late takes the
// language file that is loaded (and the about box the edition's branding)
// when it is built.
bool station_windows_created();

// A window built on first use that reads like the pointer it stands for:
// true while the station's windows are created (built yet or not); `->` and
// the conversion to a pointer build it; built() answers without building,
// for updates a window not built yet has no need of.
template <typename Window> class WindowOnUse {
public:
    using Make = Window *(*)();
    explicit constexpr WindowOnUse(Make make) : make_(make) {}
    WindowOnUse(const WindowOnUse &) = delete;
    WindowOnUse &operator=(const WindowOnUse &) = delete;

    explicit operator bool() const { return station_windows_created(); }
    Window *get(); // null while the station's windows are not created
    Window *operator->() { return get(); }
    operator Window *() { return get(); }
    Window *built() const { return window_; }
    void destroy();

private:
    Make make_;
    Window *window_ = nullptr;
};

extern template class WindowOnUse<Tform_progress>;
extern template class WindowOnUse<Tform_error>;
extern template class WindowOnUse<Tform_dio>;
extern template class WindowOnUse<Tform_about>;
extern template class WindowOnUse<Tform_messagebox>;
extern template class WindowOnUse<QDialog>;
extern template class WindowOnUse<TForm_scan>;

extern WindowOnUse<Tform_progress> form_progress;
extern WindowOnUse<Tform_error> form_error;
extern WindowOnUse<Tform_dio> form_dio;
extern WindowOnUse<Tform_about> form_about;
extern WindowOnUse<Tform_messagebox> form_messagebox;
extern WindowOnUse<QDialog> form_database;
extern WindowOnUse<QDialog> form_qs;
extern WindowOnUse<TForm_scan> Form_scan;

Tform_settings *form_settings();
Tform_pin *form_pin();
Tform_export *form_export();
Tform_confirm *form_confirm();
TForm_graph_export *Form_graph_export();
Tform_ip_sensors *form_ip_sensors();
// The cursor and values windows are created at start-up: the settings file
// places them (and may show the values window) when it is read.
extern Tform_cursor *form_cursor;
extern Tform_values *form_values;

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
