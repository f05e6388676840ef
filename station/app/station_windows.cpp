/*
 * Builds, hands out and deletes the station's secondary windows. create_station_windows sets
 * owner, and from then on the getters go through on_use, which builds a window on the first call,
 * loads the language into it and returns the same pointer on later calls. While owner is null the
 * getters build nothing and return null. Signals of the windows are wired to the main window when
 * they are built, and destroy_station_windows deletes whatever exists and clears owner again.
 */
#include "app/station_windows.h"

#include "core/texts/language_file.h"
#include "core/texts/language_locations.h"
#include "core/texts/message_texts.h"
#include "core/ui/language_widgets.h"
#include "app/main_window.h"
#include "exports/ui/form_export.h"
#include "exports/ui/form_graph_export.h"
#include "parameters/ui/form_about.h"
#include "parameters/ui/form_confirm.h"
#include "parameters/ui/form_dio.h"
#include "parameters/ui/form_error.h"
#include "parameters/ui/form_ip_sensors.h"
#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_pin.h"
#include "parameters/ui/form_progress.h"
#include "parameters/ui/form_scan.h"
#include "parameters/ui/form_settings.h"
#include "exports/ui/form_cursor.h"
#include "exports/ui/form_values.h"
#include "parameters/ui/station_dialog.h"

#include <QPointer>
#include <QTableView>
#include <type_traits>

// These two are plain pointers that do not go through on_use: reading them builds nothing, and
// they are null before create_station_windows and after destroy_station_windows.
Tform_cursor *form_cursor = nullptr;
Tform_values *form_values = nullptr;

namespace {

// The main window the windows were created for; null while they are not.
TForm1 *owner = nullptr;

// The windows built on first use.
Tform_settings *settings_window = nullptr;
Tform_pin *pin_window = nullptr;
Tform_export *export_window = nullptr;
Tform_confirm *confirm_window = nullptr;
TForm_graph_export *graph_export_window = nullptr;
Tform_ip_sensors *ip_sensors_window = nullptr;

QDialog *placeholder(const char *name, const char *caption)
{
    auto *d = new QDialog;
    d->setObjectName(QString::fromLatin1(name));
    d->setWindowTitle(QString::fromLatin1(caption));
    return d;
}

// The dialogs report what the operator did through signals; the main window
// they were created for takes the reports.
Tform_error *make_error_window()
{
    auto *w = new Tform_error;
    // The makers use owner unchecked, because on_use calls them only after it has found owner set.
    QObject::connect(w, &Tform_error::clear_requested, owner, &TForm1::error_clear_requested);
    return w;
}

Tform_dio *make_dio_window()
{
    auto *w = new Tform_dio;
    QObject::connect(w, &Tform_dio::input_toggled, owner, &TForm1::digital_input_toggled);
    return w;
}

Tform_about *make_about_window()
{
    auto *w = new Tform_about;
    // Qt ends a signal connection when its receiver is deleted, but not a stored callback like
    // this one. The QPointer turns null with the main window, so a late call does nothing.
    w->write_master_language_file = [window = QPointer<TForm1>(owner)] {
        if (window)
            window->write_master_language_file();
    };
    owner->brand_about_window(*w);
    return w;
}

Tform_messagebox *make_message_box()
{
    auto *w = new Tform_messagebox;
    QObject::connect(w, &Tform_messagebox::message_shown, owner, &TForm1::message_box_shown);
    QObject::connect(w, &Tform_messagebox::message_closed, owner, &TForm1::message_box_closed);
    return w;
}

TForm_scan *make_scan_window()
{
    auto *w = new TForm_scan(owner->ui);
    QObject::connect(w, &TForm_scan::part_data_entered, owner, &TForm1::part_data_scanned);
    return w;
}

void apply_language(QWidget *window)
{
    LateLanguageTarget target(window);
    // The loader gets a copy of the message table, so building one window late leaves the
    // program-wide Messages as they are.
    MessageTable scratch = Messages;
    load_language_file(find_language_file(owner->settings.program_language), owner->unit_type, target, scratch);
}

// The window in `slot`, built by `make` on first use. A station dialog
// centres on the main window it was made for.
template <typename Window, typename Make> Window *on_use(Window *&slot, Make make)
{
    // This check covers the makers too: they and apply_language dereference owner.
    if (!owner)
        return nullptr;
    if (!slot) {
        // slot refers to the static pointer or the WindowOnUse member itself, so the window is on
        // record before the steps below run and later calls return it.
        slot = make();
        // Decided at compile time, so the template also accepts window types without
        // set_main_window, such as the plain QDialog.
        if constexpr (std::is_base_of_v<StationDialog, Window>)
            slot->set_main_window(owner);
        // Runs once per window, when it is built; a language chosen later has to reach existing
        // windows by another way.
        apply_language(slot);
    }
    return slot;
}

// What the export windows read, from the main window they are made for.
ExportSources export_sources()
{
    TForm1 &w = *owner;
    // The banner entry is a function, not a pointer, so filling this structure does not build the
    // error window; calling the function does.
    return ExportSources{.settings = w.settings,
                         .station = w.station(),
                         .main_window = w.ui,
                         .notice_owner = &w,
                         .scan_code = w.scan_code,
                         .unit_string = w.unit_string,
                         .unit_factor = w.unit_factor,
                         .export_set_count = w.export_num,
                         .target1 = w.target1,
                         .deviation1 = w.deviation1,
                         .target2 = w.target2,
                         .deviation2 = w.deviation2,
                         .banner = [] { return form_error.get(); }};
}

template <typename Window> void drop(Window *&window)
{
    // Deleting null does nothing, so windows that were never built need no check. Clearing the
    // caller's pointer lets on_use build the window anew instead of returning a deleted one.
    delete window;
    window = nullptr;
}

} // namespace

// owner doubles as the mark that the windows are created; there is no separate flag to keep in
// step.
bool station_windows_created() { return owner != nullptr; }

template <typename Window> Window *WindowOnUse<Window>::get() { return on_use(window_, make_); }

template <typename Window> void WindowOnUse<Window>::destroy() { drop(window_); }

// The member functions are defined in this source file only, so each window type needs its
// instantiation here and the matching extern line in the header, or the program does not link.
template class WindowOnUse<Tform_progress>;
template class WindowOnUse<Tform_error>;
template class WindowOnUse<Tform_dio>;
template class WindowOnUse<Tform_about>;
template class WindowOnUse<Tform_messagebox>;
template class WindowOnUse<QDialog>;
template class WindowOnUse<TForm_scan>;

// Constructing these objects stores just a function pointer, so no widget is made during static
// initialisation, before the QApplication exists. Lambdas used here must capture nothing, or they
// do not convert to Make.
WindowOnUse<Tform_progress> form_progress([] { return new Tform_progress; });
WindowOnUse<Tform_error> form_error(&make_error_window);
WindowOnUse<Tform_dio> form_dio(&make_dio_window);
WindowOnUse<Tform_about> form_about(&make_about_window);
WindowOnUse<Tform_messagebox> form_messagebox(&make_message_box);
WindowOnUse<QDialog> form_database([] { return placeholder("form_database", "Database"); });
WindowOnUse<QDialog> form_qs([] { return placeholder("form_qs", "Q-DAS"); });
WindowOnUse<TForm_scan> Form_scan(&make_scan_window);

Tform_settings *form_settings()
{
    return on_use(settings_window, [] {
        // The settings dialog works on the main window's settings; after OK
        // the window loads the chosen language, hands the database settings
        // to its writer and writes the settings file.
        TForm1 *window = owner;
        // The grid may be missing, in which case the dialog gets a null model. It is looked up
        // once, when the dialog is built.
        auto *dialog = new Tform_settings(window->settings, window->usb_listing,
                                          window->StringGrid_results ? window->StringGrid_results->model() : nullptr);
        // The LAN sensor search moves with the station's tick, on its clock.
        dialog->discovery_run().set_clock(window->station().clock());
        QObject::connect(&window->station(), &Station::tick_finished, &dialog->discovery_run(),
                         &LanDiscoveryRun::advance);
        // A stop request may come while the dialog searches or tests: it
        // goes with the station, ending them, and stores nothing.
        QObject::connect(window, &TForm1::closing, dialog, &QDialog::reject);
        // By the time this signal arrives the settings slot is normally filled, so the
        // form_settings call in the list's maker returns this same dialog.
        QObject::connect(dialog, &Tform_settings::lan_sensors_found, dialog, [] {
            if (Tform_ip_sensors *list = form_ip_sensors())
                list->open();
        });
        QObject::connect(dialog, &Tform_settings::settings_stored, window, [window] {
            window->loadlanguage(window->settings.program_language);
            window->apply_results_database_settings();
            window->store_ini_values();
        });
        return dialog;
    });
}

Tform_pin *form_pin()
{
    return on_use(pin_window, [] {
        auto *dialog = new Tform_pin;
        QObject::connect(dialog, &Tform_pin::password_entered, owner, &TForm1::pin_entered);
        return dialog;
    });
}

Tform_export *form_export()
{
    // export_sources dereferences owner, so it is called inside the maker, which runs only when
    // owner is set.
    return on_use(export_window, [] { return new Tform_export(export_sources()); });
}

Tform_confirm *form_confirm()
{
    return on_use(confirm_window, [] { return new Tform_confirm; });
}

TForm_graph_export *Form_graph_export()
{
    return on_use(graph_export_window, [] { return new TForm_graph_export(export_sources()); });
}

Tform_ip_sensors *form_ip_sensors()
{
    return on_use(ip_sensors_window, [] {
        // Builds the settings dialog first if needed. It cannot be null here, since on_use has
        // already checked owner.
        Tform_settings *settings = form_settings();
        // The list is built on the settings dialog, and destroy_station_windows accordingly
        // deletes the list before that dialog.
        return new Tform_ip_sensors(*settings);
    });
}

void create_station_windows()
{
    if (owner)
        return;
    // Form1 has to be set before this, because a null owner keeps every getter returning null.
    owner = Form1;
    form_cursor = new Tform_cursor;
    form_values = new Tform_values;
}

void destroy_station_windows()
{
    // Reverse order of creation; those built on use first.
    drop(ip_sensors_window);
    drop(graph_export_window);
    drop(confirm_window);
    drop(export_window);
    drop(pin_window);
    drop(settings_window);
    Form_scan.destroy();
    form_qs.destroy();
    form_database.destroy();
    form_messagebox.destroy();
    drop(form_values);
    drop(form_cursor);
    form_about.destroy();
    form_dio.destroy();
    form_error.destroy();
    form_progress.destroy();
    // Cleared last, so owner stays valid while the windows are deleted. Afterwards
    // create_station_windows can start over.
    owner = nullptr;
}

QList<QWidget *> station_windows_in_creation_order()
{
    // The braces evaluate the calls from left to right. With the windows created, this builds all
    // that are still missing, which makes it costly on first use. If only Form1 is set, the other
    // 16 entries are null and the result holds Form1 alone.
    const QList<QWidget *> all{Form1,           form_settings(),       form_progress.get(),   form_error.get(),
                               form_dio.get(),  form_pin(),            form_export(),         form_about.get(),
                               form_confirm(),  Form_graph_export(),   form_ip_sensors(),     form_cursor,
                               form_values,     form_messagebox.get(), form_database.get(),   form_qs.get(),
                               Form_scan.get()};
    QList<QWidget *> windows;
    for (QWidget *w : all)
        if (w)
            windows.append(w);
    return windows;
}
