// The main window's side of the cursor and values windows: opening and
// closing them, the cross on the chart, and feeding the values window.

#include "core/ui/graph_view.h"
#include "app/main_window.h"
#include "exports/ui/form_cursor.h"
#include "exports/ui/form_values.h"
#include "app/station_windows.h"

#include <QLabel>

namespace {

// Splits a 0xRRGGBB number: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lowest 24
// are ignored.
QColor rgb_colour(uint32_t rgb) { return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

} // namespace

// Hands out the cursor window and wires it to this window on first use. Later calls find the same
// pointer in cursor_attached_ and skip the wiring, so signals are not connected twice; a different
// window object would be wired afresh.
Tform_cursor *TForm1::cursor_window()
{
    if (!form_cursor)
        return nullptr;
    if (cursor_attached_ != form_cursor) {
        cursor_attached_ = form_cursor;
        Tform_cursor::Source source;
        // The window gets a pointer to the chart and callbacks that capture this, so it must not
        // use them after the main window is gone.
        source.chart = &curve_chart;
        source.view = [this] {
            return CursorView{Chart1 && Chart1->series_visible(2), Chart1 && Chart1->series_visible(4)};
        };
        source.torque_text = [this](double value, bool stored) {
            sync_curve_inputs();
            return stored ? torque_scale.get_torque_string_value_loaded(value) : chart_left_label(value);
        };
        source.unit_string = [this] { return curve_units.unit_string; };
        form_cursor->attach(std::move(source));
        connect(form_cursor, &Tform_cursor::chart_repaint_requested, this, &TForm1::repaint_chart);
        // show_cursor follows the window's own signal rather than the code that opens or closes
        // it; cursor_window_open relies on it.
        connect(form_cursor, &Tform_cursor::open_changed, this, [this](bool open) { show_cursor = open; });
        connect(this, &TForm1::unit_changed, form_cursor, [this] {
            if (show_cursor)
                form_cursor->showCursor();
        });
    }
    return form_cursor;
}

bool TForm1::cursor_window_open() const { return show_cursor && form_cursor && form_cursor->isVisible(); }

void TForm1::btnCursorClick()
{
    Tform_cursor *w = cursor_window();
    if (!w || w->isVisible())
        return;
    // One curve, series 2 or series 4, is enough to open the window.
    if (curve_chart.series(2).empty() && curve_chart.series(4).empty())
        return;
    w->show();
}

void TForm1::close_cursor_window()
{
    if (cursor_window_open())
        form_cursor->close();
}

void TForm1::close_live_cursor_window()
{
    // A cursor on the stored curve stays open; only one on the live curve is closed.
    if (cursor_window_open() && !form_cursor->cursor.stored)
        form_cursor->close();
}

void TForm1::cursor_follow_live()
{
    if (cursor_window_open())
        form_cursor->switch_to_live();
}

void TForm1::refresh_cursor_window()
{
    if (cursor_window_open())
        form_cursor->refresh();
}

bool TForm1::cursor_window_pick(int series, int index)
{
    // False when the window is closed, without asking it.
    return cursor_window_open() && form_cursor->pick(series, index);
}

std::optional<std::pair<double, double>> TForm1::cursor_point() const
{
    // An empty result keeps "no cursor" apart from a cursor at 0, 0.
    if (!cursor_window_open())
        return std::nullopt;
    return std::make_pair(form_cursor->cursor.x, form_cursor->cursor.y);
}

void TForm1::btn_valuesClick()
{
    if (!form_values)
        return;
    if (form_values->isVisible()) {
        form_values->close();
        return;
    }
    // Laid out on every opening, so a changed item selection takes effect here.
    lay_out_values_window();
    form_values->show();
}

// The values window's boxes laid out for the connected sensor, without showing it.
void TForm1::show_values_window_items() { lay_out_values_window(); }

void TForm1::lay_out_values_window()
{
    if (form_values)
        form_values->lay_out(uint32_t(settings.visible_values_values), calib_params[4].Value != 0);
}

void TForm1::values_window_text(const QString &label, const QString &text)
{
    // Only existence is checked, not visibility, so a hidden window receives the text too.
    if (form_values)
        form_values->set_text(label, text);
}

void TForm1::mirror_live_values_to_values_window()
{
    if (!form_values)
        return;
    form_values->set_texts(live.labels);
    form_values->set_result_colour(rgb_colour(live.result_rgb));
}
