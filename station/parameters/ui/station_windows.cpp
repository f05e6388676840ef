/*
 * Owns the station's secondary windows and ties them to the main window they were created for.
 * create_station_windows() records that window in `owner`, builds the start-up set and connects
 * its reports; the accessors go through on_use(), which builds a window once and then gives it its
 * language texts. Everything hinges on `owner`: while it is null the accessors build nothing, and
 * destroy_station_windows() clears it last. The windows have no Qt parent, so they are deleted
 * here through drop().
 */
#include "parameters/ui/station_windows.h"

#include "core/texts/language_file.h"
#include "core/texts/language_locations.h"
#include "core/texts/message_texts.h"
#include "core/ui/language_widgets.h"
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

// Null before create_station_windows() has run, so code that can run earlier must test them.
Tform_progress *form_progress = nullptr;
Tform_error *form_error = nullptr;
Tform_dio *form_dio = nullptr;
Tform_about *form_about = nullptr;
Tform_cursor *form_cursor = nullptr;
Tform_values *form_values = nullptr;
Tform_messagebox *form_messagebox = nullptr;
QDialog *form_database = nullptr;
QDialog *form_qs = nullptr;
TForm_scan *Form_scan = nullptr;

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

// The dialogs report what the operator did through signals; the main window
// they were created for takes the reports.
void connect_to_main_window(TForm1 *window)
{
    QObject::connect(form_error, &Tform_error::clear_requested, window, &TForm1::error_clear_requested);
    QObject::connect(form_dio, &Tform_dio::input_toggled, window, &TForm1::digital_input_toggled);
    QObject::connect(form_messagebox, &Tform_messagebox::message_shown, window, &TForm1::message_box_shown);
    QObject::connect(form_messagebox, &Tform_messagebox::message_closed, window, &TForm1::message_box_closed);
    QObject::connect(Form_scan, &TForm_scan::part_data_entered, window, &TForm1::part_data_scanned);
    // This report is a stored callback, not a signal, so Qt does not cut it when the main window
    // goes; the QPointer then reads null and the call does nothing.
    form_about->write_master_language_file = [window = QPointer<TForm1>(window)] {
        if (window)
            window->write_master_language_file();
    };
}

// The dialog has no parent, so whoever stores the pointer must delete it. The object name is what
// language lines are matched against.
QDialog *placeholder(const char *name, const char *caption)
{
    auto *d = new QDialog;
    d->setObjectName(QString::fromLatin1(name));
    d->setWindowTitle(QString::fromLatin1(caption));
    return d;
}

// The lines of one window built after the language file was loaded; lines
// of the other windows took effect (or failed, and were reported) then.
class LateWindowLanguageTarget : public LanguageTarget {
public:
    explicit LateWindowLanguageTarget(QWidget *window) : window_(window), target_({window}) {}
    bool set_form_caption(const QString &form, const QString &text) override
    {
        // A line for another form counts as done without reaching target_: while the pin window is
        // being built, a form_dio caption returns true and changes nothing. Only this window's own
        // lines can return false.
        return !mine(form) || target_.set_form_caption(form, text);
    }
    bool set_control_caption(const QString &form, const QString &control, const QString &text) override
    {
        return !mine(form) || target_.set_control_caption(form, control, text);
    }
    bool set_radio_group(const QString &form, const QString &control, const QStringList &texts) override
    {
        return !mine(form) || target_.set_radio_group(form, control, texts);
    }
    bool set_items(const QString &form, const QString &control, const QStringList &texts) override
    {
        return !mine(form) || target_.set_items(form, control, texts);
    }

private:
    // A window must have its object name by the time its constructor returns, or none of its
    // language lines would match here.
    bool mine(const QString &form) const { return form.compare(window_->objectName(), Qt::CaseInsensitive) == 0; }
    QWidget *window_;
    WidgetLanguageTarget target_;
};

void apply_language(QWidget *window)
{
    LateWindowLanguageTarget target(window);
    // The loader works on a copy of the message table, so building a window late leaves Messages
    // as it was.
    MessageTable scratch = Messages;
    load_language_file(find_language_file(owner->program_language), owner->unit_type, target, scratch);
}

// The window in `slot`, built by `make` on first use.
template <typename Window, typename Make> Window *on_use(Window *&slot, Make make)
{
    // Tested before `make` runs, because the factories and apply_language() both use the owner.
    if (!owner)
        return nullptr;
    // `slot` refers to the file's own pointer, so the first call fills it and later calls return
    // the same window. The texts are applied only at that first call; a later change of language
    // has to reach the window by another way.
    if (!slot) {
        slot = make();
        apply_language(slot);
    }
    return slot;
}

template <typename Window> void drop(Window *&window)
{
    // Deleting null does nothing, so windows that were never opened need no test. Setting the
    // pointer to null lets on_use() build the window afresh after the next creation.
    delete window;
    window = nullptr;
}

} // namespace

Tform_settings *form_settings()
{
    return on_use(settings_window, [] {
        // The settings dialog works on the main window's settings; after OK
        // the window loads the chosen language, hands the database settings
        // to its writer and writes the settings file.
        TForm1 *window = owner;
        // The results grid may not exist yet; the dialog then gets a null model.
        auto *dialog = new Tform_settings(*window, window->usb_listing,
                                          window->StringGrid_results ? window->StringGrid_results->model() : nullptr);
        // The LAN sensor search moves with the station's tick, on its clock.
        dialog->discovery_run().set_clock(window->station().clock());
        // The search has no timer connected here: each finished station tick advances it by one
        // call. Qt ends the connection when either side is deleted.
        QObject::connect(&window->station(), &Station::tick_finished, &dialog->discovery_run(),
                         &LanDiscoveryRun::advance);
        // The main window is the context object, so the handler is dropped with it and the
        // captured pointer is not used afterwards.
        QObject::connect(dialog, &Tform_settings::settings_stored, window, [window] {
            window->loadlanguage(window->program_language);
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
        // Bound to the owner of the moment the window is built. That holds because the pin window
        // is dropped whenever the owner is cleared.
        QObject::connect(dialog, &Tform_pin::password_entered, owner, &TForm1::pin_entered);
        return dialog;
    });
}

Tform_export *form_export()
{
    return on_use(export_window, [] { return new Tform_export; });
}

Tform_confirm *form_confirm()
{
    return on_use(confirm_window, [] { return new Tform_confirm; });
}

TForm_graph_export *Form_graph_export()
{
    return on_use(graph_export_window, [] { return new TForm_graph_export; });
}

Tform_ip_sensors *form_ip_sensors()
{
    return on_use(ip_sensors_window, [] { return new Tform_ip_sensors; });
}

void create_station_windows()
{
    // A second call must not overwrite the globals, which would lose the first windows and connect
    // new ones beside them.
    if (owner)
        return;
    owner = Form1;
    form_progress = new Tform_progress;
    form_error = new Tform_error;
    form_dio = new Tform_dio;
    form_about = new Tform_about;
    form_cursor = new Tform_cursor;
    form_values = new Tform_values;
    form_messagebox = new Tform_messagebox;
    form_database = placeholder("form_database", "Database");
    form_qs = placeholder("form_qs", "Q-DAS");
    Form_scan = new TForm_scan;
    // Must follow the constructions above, since it dereferences the error, digital input, message
    // box, scan and about windows.
    connect_to_main_window(owner);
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
    drop(Form_scan);
    drop(form_qs);
    drop(form_database);
    drop(form_messagebox);
    drop(form_values);
    drop(form_cursor);
    drop(form_about);
    drop(form_dio);
    drop(form_error);
    drop(form_progress);
    // From here the accessors return null again, and create_station_windows() can start over with
    // the Form1 of that time.
    owner = nullptr;
}

QList<QWidget *> station_windows_in_creation_order()
{
    // Calling the accessors here has the side effect of building the six late windows when an
    // owner is set. Without one they return null like the globals, so the result holds at most
    // Form1.
    const QList<QWidget *> all{Form1,           form_settings(),     form_progress,     form_error,
                               form_dio,        form_pin(),          form_export(),     form_about,
                               form_confirm(),  Form_graph_export(), form_ip_sensors(), form_cursor,
                               form_values,     form_messagebox,     form_database,     form_qs,
                               Form_scan};
    QList<QWidget *> windows;
    // The null entries are taken out here so that callers can use each pointer without a test.
    for (QWidget *w : all)
        if (w)
            windows.append(w);
    return windows;
}
