/*
 * Turns typed text into an access level and applies that level to the window's tabs, buttons and
 * menu entries. An entry runs from pin_entered through enter_password to check_password, which
 * stores the level and has access_view derive what may be shown or edited. The text and the
 * Ctrl+Alt state stay in members, so the level can be worked out again without new typing, as
 * extended_view does after its dialog.
 */
#include "app/main_window.h"
#include "core/ui/tick_scope.h"
#include "parameters/param_pages.h"

#include "parameters/access_levels.h"
#include "parameters/ui/form_pin.h"
#include "app/station_windows.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace {

QString serial_label_text(const TForm1 &w)
{
    // The label may not exist yet; the password is then matched against an empty serial number.
    const QLabel *serial = w.ui.xlb_serial;
    return serial ? serial->text() : QString();
}

} // namespace

// The leading :: picks the free function; without it the name would find this one-argument member.
QString TForm1::generate_pin(const QString &serial) const { return ::generate_pin(serial, settings.pin_key); }

void TForm1::check_password(const QString &pass)
{
    const AccessSecrets secrets{settings.param_password, settings.service_code, settings.supervisor_code,
                                settings.allow_supervisor_code, settings.pin_key};
    const AccessMatch match = access_level_of(pass, secrets, serial_label_text(*this));
    supervisor = match.level;
    supervisor_code_confirmed_ = match.supervisor_code;

    AccessInputs in;
    in.level = supervisor;
    in.enable_param_password = settings.enable_param_password;
    in.enable_set_password = settings.enable_set_password;
    in.parameters_shown = sensor_connected();
    in.ctrl_alt_pressed = ctrl_alt_pressed;
    in.supervisor_code = supervisor_code_confirmed_;
    const AccessView v = access_view(in);

    apply_parameter_page_access(v);
    set_controls_enabled({ui.btn_set}, v.settings_enabled);
    ui.Settings1->setEnabled(v.settings_enabled);
    set_tab_visible(ui.TabSheet4, v.calibration_shown);
    HideCalibItems(v.calibration_items_visible);
    ui.CreateMasterLanguageFile1->setVisible(v.master_language_visible);
}

void TForm1::apply_parameter_page_access(const AccessView &v)
{
    parameter_page_access_ = v;
    for (const char *name : {param_sub_page::control_mode, param_sub_page::angle_control_mode,
                             param_sub_page::communication, param_sub_page::signal_conditioning})
        set_tab_enabled_in(ui.PageControl2, name, v.parameter_sub_pages_enabled);
    for (const char *name : {param_sub_page::sensor_specification, param_sub_page::sensor_calibration,
                             param_sub_page::sensor_calibration2, param_sub_page::compensation})
        set_tab_enabled_in(ui.PageControl3, name, v.calibration_editing_enabled);
    set_controls_enabled({ui.btncalibsave}, v.calibration_editing_enabled);
}

bool TForm1::enter_password(const QString &typed, bool ctrl_and_alt)
{
    // While the wait runs, the entry is dropped before password and ctrl_alt_pressed change, so
    // the current level stays and the attempt is not recorded.
    if (password_throttle.wait_ms() > 0)
        return false;
    password = typed;
    ctrl_alt_pressed = ctrl_and_alt;
    check_password(password);
    // An empty text asks for no level; any other text that opens none is a guess.
    password_throttle.record(supervisor == 0 && !typed.isEmpty());
    // True means the text was evaluated, not that it opened a level.
    return true;
}

void TForm1::pin_entered(const QString &typed, bool ctrl_and_alt)
{
    if (!form_pin())
        return;
    if (!enter_password(typed, ctrl_and_alt)) {
        form_pin()->refuse_entry(password_throttle.wait_ms());
        return;
    }
    form_pin()->accept();
}

void TForm1::extended_view()
{
    if (form_pin())
        exec_modal(*form_pin());
    // Runs after a cancelled dialog too: the text kept from the last entry is evaluated again.
    check_password(password);
}
