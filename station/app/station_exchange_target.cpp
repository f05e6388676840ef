/*
 * Carries out data exchange requests on the main window it holds by reference, so that window must
 * still exist whenever a request arrives. Texts go into the result edits, recording requests click
 * the window's own buttons, and the others set a value or flag or call the window directly. A
 * request that is refused is dropped without any report to the caller.
 */
#include "app/station_exchange_target.h"

#include "app/main_window.h"

#include <QLineEdit>
#include <QPushButton>

void StationExchangeTarget::request_parameter(int number, int32_t value)
{
    // Tested before the cast below, where -1 would turn into a huge index.
    if (number < 0 || number >= int(form_.params.size()))
        return;
    // The same access rule as the parameter editor: without a password the
    // parameters stay locked when the settings ask for one.
    if (form_.supervisor == 0 && form_.settings.enable_param_password > 0)
        return;
    Param_t &p = form_.params[size_t(number)];
    // Values outside the range are dropped, not clamped: with min 0 and max 100, a request for 101
    // leaves Value unchanged, while 100 is taken.
    if (!p.implemented || value < p.min || value > p.max)
        return;
    p.Value = value;
}

void StationExchangeTarget::set_edit(QLineEdit *edit, const QString &text)
{
    if (edit)
        edit->setText(text);
}

void StationExchangeTarget::set_part_number(const QString &text)
{
    set_edit(form_.ui.ed_result_partno(), text);
    // Stored even when the edit is missing, since set_edit skips only the display.
    form_.scan_code = text;
}

void StationExchangeTarget::set_batch(const QString &text) { set_edit(form_.ui.ed_result_batch(), text); }
void StationExchangeTarget::set_part_name(const QString &text) { set_edit(form_.ui.ed_result_partname(), text); }
void StationExchangeTarget::set_comment(const QString &text) { set_edit(form_.ui.ed_result_comment(), text); }

void StationExchangeTarget::register_value_receiver(uint32_t handle)
{
    form_.receivers.register_values(handle, uint32_t(reinterpret_cast<quintptr>(&form_.values)));
}

void StationExchangeTarget::register_graph_receiver(uint32_t handle) { form_.receivers.register_graph(handle); }

void StationExchangeTarget::click_if_enabled(QPushButton *button)
{
    if (button && button->isEnabled())
        button->click();
}

void StationExchangeTarget::graph_recording(bool start) { click_if_enabled(start ? form_.ui.btnplay : form_.ui.BtnStop); }

void StationExchangeTarget::results_recording(bool start)
{
    click_if_enabled(start ? form_.ui.btnresultsplay : form_.ui.btnresultsstop);
}

void StationExchangeTarget::export_results_automatically() { form_.export_results_requested(); }

void StationExchangeTarget::clear_results_and_long_term_file() { form_.clear_results_and_long_term_file(); }

// Raises a flag on the link and returns; nothing waits here for the zeroing.
void StationExchangeTarget::request_zero() { form_.link.zero_request = true; }

void StationExchangeTarget::request_reset()
{
    form_.close_live_cursor_window();
    form_.link.reset_request = true;
}

void StationExchangeTarget::refresh_parameter_pages() { form_.refresh_parameter_pages(); }

int StationExchangeTarget::digital_in_changed() const { return form_.link.digital_in_changed; }

void StationExchangeTarget::set_digital_in_changed(int bits) { form_.link.digital_in_changed = bits; }

int StationExchangeTarget::digital_out() const { return form_.live.digital_out; }
