#include "parameters/ui/station_windows.h"

#include "core/ui/main_window.h"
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

#include <QPointer>
#include <QTableView>

Tform_settings *form_settings = nullptr;
Tform_progress *form_progress = nullptr;
Tform_error *form_error = nullptr;
Tform_dio *form_dio = nullptr;
Tform_pin *form_pin = nullptr;
Tform_export *form_export = nullptr;
Tform_about *form_about = nullptr;
Tform_confirm *form_confirm = nullptr;
TForm_graph_export *Form_graph_export = nullptr;
Tform_ip_sensors *form_ip_sensors = nullptr;
Tform_cursor *form_cursor = nullptr;
Tform_values *form_values = nullptr;
Tform_messagebox *form_messagebox = nullptr;
QDialog *form_database = nullptr;
QDialog *form_qs = nullptr;
TForm_scan *Form_scan = nullptr;

namespace {

// The dialogs report what the operator did through signals; the main window
// they were created for takes the reports.
void connect_to_main_window(TForm1 *window)
{
    QObject::connect(form_error, &Tform_error::clear_requested, window, &TForm1::error_clear_requested);
    QObject::connect(form_dio, &Tform_dio::input_toggled, window, &TForm1::digital_input_toggled);
    QObject::connect(form_pin, &Tform_pin::password_entered, window, &TForm1::pin_entered);
    QObject::connect(form_messagebox, &Tform_messagebox::message_shown, window, &TForm1::message_box_shown);
    QObject::connect(form_messagebox, &Tform_messagebox::message_closed, window, &TForm1::message_box_closed);
    QObject::connect(Form_scan, &TForm_scan::part_data_entered, window, &TForm1::part_data_scanned);
    form_about->write_master_language_file = [window = QPointer<TForm1>(window)] {
        if (window)
            window->write_master_language_file();
    };
}

QDialog *placeholder(const char *name, const char *caption)
{
    auto *d = new QDialog;
    d->setObjectName(QString::fromLatin1(name));
    d->setWindowTitle(QString::fromLatin1(caption));
    return d;
}

} // namespace

void create_station_windows()
{
    if (form_settings)
        return;
    // The settings dialog works on the main window's settings; after OK the
    // window loads the chosen language, hands the database settings to its
    // writer and writes the settings file.
    TForm1 *window = Form1;
    form_settings = new Tform_settings(*window, window->usb_listing,
                                       window->StringGrid_results ? window->StringGrid_results->model() : nullptr);
    QObject::connect(form_settings, &Tform_settings::settings_stored, window, [window] {
        window->loadlanguage(window->program_language);
        window->apply_results_database_settings();
        window->store_ini_values();
    });
    form_progress = new Tform_progress;
    form_error = new Tform_error;
    form_dio = new Tform_dio;
    form_pin = new Tform_pin;
    form_export = new Tform_export;
    form_about = new Tform_about;
    form_confirm = new Tform_confirm;
    Form_graph_export = new TForm_graph_export;
    form_ip_sensors = new Tform_ip_sensors;
    form_cursor = new Tform_cursor;
    form_values = new Tform_values;
    form_messagebox = new Tform_messagebox;
    form_database = placeholder("form_database", "Database");
    form_qs = placeholder("form_qs", "Q-DAS");
    Form_scan = new TForm_scan;
    connect_to_main_window(window);
}

void destroy_station_windows()
{
    auto drop = [](auto *&window) {
        delete window;
        window = nullptr;
    };
    // Reverse order of creation.
    drop(Form_scan);
    drop(form_qs);
    drop(form_database);
    drop(form_messagebox);
    drop(form_values);
    drop(form_cursor);
    drop(form_ip_sensors);
    drop(Form_graph_export);
    drop(form_confirm);
    drop(form_about);
    drop(form_export);
    drop(form_pin);
    drop(form_dio);
    drop(form_error);
    drop(form_progress);
    drop(form_settings);
}

QList<QWidget *> station_windows_in_creation_order()
{
    const QList<QWidget *> all{Form1,       form_settings, form_progress,     form_error,      form_dio,
                               form_pin,    form_export,   form_about,        form_confirm,    Form_graph_export,
                               form_ip_sensors, form_cursor, form_values,     form_messagebox, form_database,
                               form_qs,     Form_scan};
    QList<QWidget *> windows;
    for (QWidget *w : all)
        if (w)
            windows.append(w);
    return windows;
}
