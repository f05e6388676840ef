// Curves, graph view, snug torque, graph files and the curve export set of
// the main window. The logic lives in core/curves; this file wires it to the
// controls of the graph tab.

#include "app/main_window.h"
#include "app/named_button.h"

#include "core/curves/automatic_save.h"
#include "core/curves/curve_export_set.h"
#include "core/curves/graph_bands.h"
#include "core/curves/graph_file.h"
#include "core/texts/message_texts.h"
#include "core/ui/file_pickers.h"
#include "core/ui/graph_view.h"
#include "core/ui/message_box.h"
#include "core/ui/tick_scope.h"
#include "parameters/ui/form_error.h"
#include "parameters/ui/form_progress.h"
#include "app/station_windows.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The set button reacts to either mouse button (left adds, right deletes).
class SeriesSetButton : public QPushButton {
public:
    // The callback runs on the mouse press itself, not on release, and must hold a callable,
    // because mousePressEvent calls it without a check.
    SeriesSetButton(QWidget *parent, std::function<void(Qt::MouseButton)> pressed)
        : QPushButton(parent), pressed_(std::move(pressed))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // A push button emits clicked() for the left button alone, so a right press has to be
        // caught here. Other buttons skip the callback. The base class still gets the event
        // afterwards, so the button keeps its normal pressed look.
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
            pressed_(e->button());
        QPushButton::mousePressEvent(e);
    }

private:
    std::function<void(Qt::MouseButton)> pressed_;
};

// A value in base units as the selected unit's text, rounded to 4 decimals,
// shortest form: the form of values of a loaded curve.
QString loaded_value_text(double v, double factor)
{
    // With factor 1, 12.34567 becomes 123456.7, rounds to 123457 and gives 12.3457.
    const double r = std::nearbyint(v * factor * 1e4) / 1e4;
    // The zero test turns -0.0 into 0.0: -0.00001 rounds to negative zero and would otherwise
    // print as "-0". The 'g' format drops trailing zeros, so 2.5 stays "2.5".
    return QString::number(r == 0 ? 0.0 : r, 'g', 15);
}

} // namespace

// The value boxes "Snug Torque" (gb18) and "Snug Point" (gb19); null while
// the window has no value boxes.
static QWidget *snug_torque_box(const TForm1 &form) { return form.value_items ? form.value_items->box(18) : nullptr; }
static QWidget *snug_point_box(const TForm1 &form) { return form.value_items ? form.value_items->box(19) : nullptr; }

// Creates the widgets first and connects them last, when the pointers the handlers use are set.
// The first view is chosen later, by curves_form_show.
void TForm1::build_curve_controls()
{
    // A second call must stop here: it would build a second chart and connect the recorder, the
    // saver and the link again, so one event would run its handlers twice.
    QWidget *sheet = ui.TabSheet1;
    if (!sheet || Chart1)
        return;
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(2, 2, 2, 2);

    auto *panel4 = new QWidget(sheet);
    panel4->setObjectName("Panel4");
    auto *p4 = new QHBoxLayout(panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    Chart1 = new GraphView(curve_chart, panel4);
    Chart1->setMinimumSize(300, 200);
    p4->addWidget(Chart1, 1);
    auto *side = new QWidget(panel4);
    side->setObjectName("curves_side");
    ui.curves_side = side;
    auto *sl = new QVBoxLayout(side);
    auto *snug_label = new QLabel(side);
    snug_label->setObjectName("xlb_snugtorque");
    ui.xlb_snugtorque = snug_label;
    sl->addWidget(snug_label);
    auto *snug_row = new QHBoxLayout();
    ui.bt_br_down = add_named_button(side, snug_row, "bt_br_down", "<");
    ui.bt_br_edit = add_named_button(side, snug_row, "bt_br_edit", "Edit");
    ui.bt_br_up = add_named_button(side, snug_row, "bt_br_up", ">");
    sl->addLayout(snug_row);
    sl->addStretch();
    p4->addWidget(side);
    layout->addWidget(panel4, 1);

    auto *panel2 = new QWidget(sheet);
    panel2->setObjectName("Panel2");
    // Two rows, so every caption keeps its width on a 1024-pixel screen:
    // recording and views above, files, exports and the tool windows below.
    auto *rows = new QVBoxLayout(panel2);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *p2 = new QHBoxLayout();
    auto *p2_files = new QHBoxLayout();
    rows->addLayout(p2);
    rows->addLayout(p2_files);
    ui.btnplay = add_named_button(panel2, p2, "btnplay", "Start");
    ui.BtnStop = add_named_button(panel2, p2, "BtnStop", "Stop");
    ui.BtnStop->setEnabled(false);
    ui.btngraphtime = add_named_button(panel2, p2, "btngraphtime", "Time");
    ui.btngraphangle = add_named_button(panel2, p2, "btngraphangle", "Angle");
    // The handlers read these three with isChecked(), so they act as switches that stay down. Time
    // and Angle show their state by being disabled instead.
    ui.btngraphspeed = add_named_button(panel2, p2, "btngraphspeed", "Speed", true);
    ui.btngraphpower = add_named_button(panel2, p2, "btngraphpower", "Power", true);
    ui.btnGraphmerival = add_named_button(panel2, p2, "btnGraphmerival", "Ext.", true);
    ui.btnWipe = add_named_button(panel2, p2, "btnWipe", "Wipe");
    p2->addStretch();
    ui.BtnOpen = add_named_button(panel2, p2_files, "BtnOpen", "Open Graph File");
    ui.BtnSave = add_named_button(panel2, p2_files, "BtnSave", "Save Graph File");
    auto *series = new SeriesSetButton(panel2, [this](Qt::MouseButton b) { btnseriesMouseDown(b); });
    series->setObjectName("btnseries");
    ui.btnseries = series;
    series->setText("0");
    series->setToolTip("Add Excel Export to Clipboard. Right click to delete Clipboard.");
    p2_files->addWidget(series);
    ui.btnsaveExcel = add_named_button(panel2, p2_files, "btnsaveExcel", "Export Graph");
    ui.btnCursor = add_named_button(panel2, p2_files, "btnCursor", "Cursor");
    ui.btn_values = add_named_button(panel2, p2_files, "btn_values", "Show additional values");
    p2_files->addStretch();
    // Added after the stretch, so Zero and Reset stand at the right end of the upper row, apart
    // from the recording and view buttons.
    ui.btnzero = add_named_button(panel2, p2, "btnzero", "Zero");
    ui.btnreset = add_named_button(panel2, p2, "btnreset", "Reset");
    layout->addWidget(panel2);

    // The inner lambda drops the checked flag that clicked() carries. With the form as context
    // object, the connections end when the form is destroyed.
    const auto on = [this](QPushButton *button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(ui.btnplay, &TForm1::btnplayClick);
    on(ui.BtnStop, &TForm1::BtnStopClick);
    on(ui.btngraphtime, &TForm1::btngraphtimeClick);
    on(ui.btngraphangle, &TForm1::btngraphangleClick);
    on(ui.btngraphspeed, &TForm1::btngraphspeedClick);
    on(ui.btngraphpower, &TForm1::btngraphpowerClick);
    on(ui.btnGraphmerival, &TForm1::btnGraphmerivalClick);
    on(ui.btnWipe, &TForm1::btnWipeClick);
    on(ui.BtnSave, &TForm1::BtnSaveClick);
    on(ui.btnsaveExcel, &TForm1::btnsaveExcelClick);
    on(ui.btnCursor, &TForm1::btnCursorClick);
    on(ui.btn_values, &TForm1::btn_valuesClick);
    on(ui.btnzero, &TForm1::btnzeroClick);
    on(ui.btnreset, &TForm1::btnresetClick);
    on(ui.bt_br_edit, &TForm1::bt_br_editClick);
    on(ui.bt_br_down, &TForm1::bt_br_downClick);
    on(ui.bt_br_up, &TForm1::bt_br_upClick);
    // The button passes itself as sender, because BtnOpenClick takes the form as sender to mean a
    // dropped file.
    connect(ui.BtnOpen, &QPushButton::clicked, this, [this] { BtnOpenClick(ui.BtnOpen); });
    connect(Chart1, &GraphView::series_clicked, this, &TForm1::Chart1ClickSeries);
    connect(Chart1, &GraphView::zoom_changed, this, &TForm1::repaint_chart);
    set_controls_enabled({ui.bt_br_edit, ui.bt_br_down, ui.bt_br_up}, false);

    Chart1->left_label = [this](double v) { return chart_left_label(v); };
    Chart1->before_refresh = [this] { update_chart_decorations(); };
    // Speed, power and the external sensor share the right axis. With series 13 or 14 on show the
    // value is scaled to the external unit; otherwise it is printed as it stands. The clamp keeps
    // the decimals within 0 to 10, so a setting of 12 prints 10.
    Chart1->right_label = [this](double v) -> QString {
        if (!Chart1->series_visible(13) && !Chart1->series_visible(14))
            return QString::number(v, 'g', 10);
        return QString::number(v * live.ext.unit_factor, 'f', std::clamp(live.ext.digits, 0, 10));
    };
    Chart1->left_step = [this](double lo, double hi) {
        return left_axis_step(lo, hi, curve_units.unit_factor, curve_units.global_digits);
    };

    // The snug point belongs to the previous curve, so its state, its buttons and the border are
    // dropped as soon as a new curve starts; auswertung enables Edit again after the curve has
    // ended.
    connect(&recorder, &CurveRecorder::curve_started, this, [this] {
        set_controls_enabled({ui.bt_br_edit, ui.bt_br_down, ui.bt_br_up}, false);
        snug.reset();
        Chart1->set_border_visible(false);
    });
    connect(&recorder, &CurveRecorder::show_border, this, [this] { Chart1->set_border_visible(true); });
    connect(&recorder, &CurveRecorder::curve_ended, this, &TForm1::auswertung);
    connect(&recorder, &CurveRecorder::curve_cut_short, this, [this](int samples) {
        curves_data_drop_banner(
            QStringLiteral("The curve was ended after %1 samples, the longest curve kept: the torque stayed above "
                           "the trigger. Recording goes on once it drops.")
                .arg(samples));
    });
    // Once triggered, samples redraw the chart only while graph_on is set; before the trigger each
    // one asks for a redraw.
    connect(&recorder, &CurveRecorder::sample_passed_on, this, [this] {
        if (recorder.graph_on || !recorder.triggered)
            Chart1->schedule_refresh();
    });
    connect(&recorder, &CurveRecorder::lost_samples, this, &TForm1::lost_samples_shown);
    connect(&station_.automatic_save, &AutomaticGraphSaver::save_started, this, &TForm1::automatic_save_started);
    connect(&station_.automatic_save, &AutomaticGraphSaver::save_finished, this, &TForm1::automatic_save_finished);
    // A code that would name a file elsewhere is no file name: the curve is
    // not saved, and the operator hears why.
    connect(&station_.automatic_save, &AutomaticGraphSaver::save_refused, this,
            [this] { curves_message_box(Messages[5]); });
    connect(&link.events, &LinkEvents::reset_acknowledged, this, &TForm1::curves_reset_acknowledged);
}

void TForm1::curves_message_box(const QString &text)
{
    // Not modal: the automatic save and the foot switch reach it from the
    // tick, which must go on reading the sensor while the box is open.
    open_message_box(this, text, "curves_message");
}

void TForm1::curves_data_drop_banner(const QString &text)
{
    // The shared error form is used if the window has one, else a box of its own in the same
    // colours. Both are non-modal, so a message raised by a recorder signal does not stop the
    // sampling.
    if (form_error) {
        // The form is kept between messages, so its text, colours, button and type are set again
        // before it is shown; otherwise those of an earlier message could remain.
        form_error->error_text = text;
        form_error->error_color = Qt::blue;
        form_error->font_color = Qt::white;
        form_error->show_clear = false;
        form_error->form_type = 0;
        form_error->setModal(false);
        form_error->show();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, this);
    box->setObjectName("form_error_data_drop");
    box->setStyleSheet("QMessageBox { background-color: blue; } QLabel { color: white; }");
    // No pointer to this box is kept, so it must delete itself on closing, or it would live on as
    // a child of the main window.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// Returns true for the reference set. Whatever else ends the box, closing it included, counts as
// the actual curve, because only the clicked button is compared.
bool TForm1::curves_ask_reference()
{
    QMessageBox box(QMessageBox::Question, QString(), Messages[25], QMessageBox::NoButton, this);
    // The fixed words stand in when a message text is empty, so neither button appears blank.
    QPushButton *reference = box.addButton(Messages[26].isEmpty() ? "Reference" : Messages[26], QMessageBox::YesRole);
    box.addButton(Messages[27].isEmpty() ? "Actual" : Messages[27], QMessageBox::NoRole);
    exec_modal(box);
    return box.clickedButton() == reference;
}

// The curve code reads curve_settings and curve_units rather than the parameters, so this has to
// run before anything that depends on them. Each chart refresh does so through
// update_chart_decorations; handlers that need the values earlier call it themselves.
void TForm1::sync_curve_inputs()
{
    CurveSettings &c = curve_settings;
    c.external_angle = settings.external_angle;
    c.sensor_measures_angle = calib_params[4].Value > 0;
    // A parameter that is not implemented counts as 0, whatever number its slot holds.
    const auto value = [this](int n) { return params[n].implemented ? params[n].Value : 0; };
    c.trigger_mode = params[2].Value;
    c.window1_min = torque_scale.get_torque_nm(value(3));
    c.window1_max = torque_scale.get_torque_nm(value(4));
    c.window2_min = torque_scale.get_torque_nm(value(5));
    c.window2_max = torque_scale.get_torque_nm(value(6));
    c.angle_trigger_on = params[7].implemented && params[7].Value > 0;
    c.angle_trigger_level = c.angle_trigger_on ? torque_scale.get_torque(params[7].Value) : 0;
    // The angle limits stay in tenths here; update_chart_decorations divides them by 10 when it
    // places the angle window.
    c.angle_min = value(8);
    c.angle_max = value(9);

    CurveUnits &u = curve_units;
    u.unit_factor = unit_factor;
    u.unit_string = unit_string;
    u.global_digits = torque_scale.global_digits;
}

// The pair is (highest, lowest), in that order, over the non-empty ones of series 1 to 4. With all
// four empty it is (0, 0).
std::pair<double, double> TForm1::chart_torque_extremes() const
{
    double lo = 0, hi = 0;
    bool any = false;
    for (int n = 1; n <= 4; ++n) {
        const ChartSeries &s = curve_chart.series(n);
        if (s.empty())
            continue;
        // The flag keeps the starting zeros out of the result: a single series running from 5 to
        // 20 gives (20, 5), where a plain minimum against 0 would give (20, 0).
        lo = any ? std::min(lo, s.min_y()) : s.min_y();
        hi = any ? std::max(hi, s.max_y()) : s.max_y();
        any = true;
    }
    return std::make_pair(hi, lo);
}

bool TForm1::sensor_connected() const
{
    // The transmitter runs from the open link to its close or loss; the
    // Connect button's look says nothing once a parent is disabled.
    return timer1_enabled;
}

// The extremes are handed over as a function, so the series are looked through only if the
// formatting asks for them.
QString TForm1::chart_left_label(double value)
{
    // Connected: the sensor's decimals once known; otherwise (and for loaded
    // curves) the loaded-curve form.
    if (sensor_connected())
        return torque_scale.get_torque_string_value(value, [this] { return chart_torque_extremes(); });
    return loaded_value_text(value, curve_units.unit_factor);
}

// The snug controls belong in the value boxes "Snug Torque" (gb18) and
// "Snug Point" (gb19) once those exist; until then they stand beside the chart.
static void move_snug_controls_into_value_boxes(TForm1 *form)
{
    const auto move = [](QWidget *box, std::initializer_list<QWidget *> controls) {
        // Without the box or its layout the controls simply stay where they are, beside the chart.
        if (!box || !box->layout())
            return;
        QLayout *target = box->layout();
        // Several controls share one row, so that they stay side by side in the order given; a
        // single one goes straight into the box's layout. Adding a widget to the layout also makes
        // the box its parent.
        if (controls.size() > 1) {
            auto *row = new QHBoxLayout();
            for (QWidget *w : controls)
                row->addWidget(w);
            if (auto *inner = qobject_cast<QBoxLayout *>(target))
                inner->addLayout(row);
            return;
        }
        for (QWidget *w : controls)
            target->addWidget(w);
    };
    move(snug_torque_box(*form), {form->ui.xlb_snugtorque});
    move(snug_point_box(*form), {form->ui.bt_br_down, form->ui.bt_br_edit, form->ui.bt_br_up});
}

void TForm1::curves_form_show()
{
    move_snug_controls_into_value_boxes(this);
    // The counter goes on from the count found at start, so a set that is already there is
    // extended by the next left click and exported by btnsaveExcelClick.
    export_num = curve_export_set::count_at_start_up();
    ui.btnseries->setText(QString::number(export_num));
    recorder.stop_recording();
    btngraphtimeClick();
    Chart1->set_title(Messages[80]);
}

void TForm1::automatic_save_started(int samples)
{
    // The save runs on the saver's worker; the bar shows until it reports.
    if (form_progress) {
        form_progress->Progressbar1->setRange(0, samples);
        form_progress->Progressbar1->setValue(0);
        form_progress->show();
    }
}

void TForm1::automatic_save_finished(const QString &, bool written)
{
    // Several saves can be under way: the bar closes once none is pending, while a failed save is
    // reported at once, even if others still wait.
    if (station_.automatic_save.pending() == 0)
        close_progress();
    if (!written)
        curves_message_box(Messages[5]);
}

void TForm1::lost_samples_shown()
{
    // Recording does not go on after a loss: it is stopped here and has to be started again.
    curves_data_drop_banner(Messages[13]);
    BtnStopClick();
}

void TForm1::repaint_chart()
{
    if (Chart1)
        Chart1->refresh();
}

// Runs as the chart's before_refresh hook, so it must only set titles and bands; asking for an
// immediate refresh from here would lead back into it.
void TForm1::update_chart_decorations()
{
    sync_curve_inputs();
    const bool time_view = Chart1->series_visible(2) || Chart1->series_visible(4);
    Chart1->set_bottom_title(time_view ? Messages[42] : Messages[43]);
    Chart1->set_left_title((unit_type == unit_type_torque ? Messages[44] : Messages[45]) + " [" + curve_units.unit_string + "]");
    // The bands start empty on each refresh, so one whose condition no longer holds disappears
    // just by not being set.
    GraphView::Bands bands;
    bands.tolerance =
        tolerance_windows(curve_settings.trigger_mode, curve_settings.window1_min, curve_settings.window1_max,
                          curve_settings.window2_min, curve_settings.window2_max, curve_chart.series(2).empty());
    // The window is relative to the angle at which the trigger fired: limits of 300 and 600 with a
    // trigger value of 12 give a band from 42 to 72. It needs series 1 on show, since only the
    // angle view has a matching x axis.
    if (curve_settings.angle_trigger_on && Chart1->series_visible(1) && recorder.angle_triggered)
        bands.angle_window = std::make_pair(curve_settings.angle_min / 10 + recorder.angle_trigger_value,
                                            curve_settings.angle_max / 10 + recorder.angle_trigger_value);
    if (const auto cross = cursor_point()) {
        bands.cursor = true;
        bands.cursor_x = cross->first;
        bands.cursor_y = cross->second;
    }
    Chart1->set_bands(bands);
}

namespace {
void show_series(GraphView *chart, std::initializer_list<int> numbers, bool visible)
{
    for (int n : numbers)
        chart->set_series_visible(n, visible);
}

bool button_down(const QPushButton *b) { return b && b->isChecked(); }
} // namespace

// Series come in pairs for each view. Time view uses 2 and 4 for the main curves, 5 and 6 for
// speed, 9 and 10 for power, 14 and 16 for the external sensor, and 18 and 20. Angle view uses 1
// and 3, 7 and 8, 11 and 12, 13 and 15, and 17 and 19 in the same roles. A new series must be
// switched in both view handlers.
void TForm1::btngraphtimeClick()
{
    Chart1->set_title(Messages[80]);
    show_series(Chart1, {2, 4}, true);
    show_series(Chart1, {1, 3}, false);
    show_series(Chart1, {5, 6}, button_down(ui.btngraphspeed));
    show_series(Chart1, {9, 10}, button_down(ui.btngraphpower));
    show_series(Chart1, {14, 16}, button_down(ui.btnGraphmerival));
    show_series(Chart1, {7, 8, 11, 12, 13, 15, 17, 19}, false);
    show_series(Chart1, {18, 20}, true);
    // The button of the view on show is disabled, so the enabled one always offers the other view.
    ui.btngraphtime->setEnabled(false);
    ui.btngraphangle->setEnabled(true);
    refresh_cursor_window();
    repaint_chart();
}

// An angle source: the sensor measures angle, or the reference curve carries
// angles (its largest x differs from its largest y).
static bool reference_has_angles(const CurveChart &chart)
{
    const ChartSeries &s = chart.series(3);
    return !s.empty() && s.max_x() != s.max_y();
}

void TForm1::btngraphangleClick()
{
    sync_curve_inputs();
    Chart1->set_title(Messages[81]);
    // Without any source of angles the series on show are left as they are, since there is nothing
    // to draw over angle.
    if (curve_settings.sensor_measures_angle || reference_has_angles(curve_chart) || curve_settings.external_angle) {
        show_series(Chart1, {1, 3, 17, 19}, true);
        show_series(Chart1, {2, 4, 18, 20}, false);
        show_series(Chart1, {7, 8}, button_down(ui.btngraphspeed));
        show_series(Chart1, {11, 12}, button_down(ui.btngraphpower));
        show_series(Chart1, {13, 15}, button_down(ui.btnGraphmerival));
        show_series(Chart1, {5, 6, 9, 10, 14, 16}, false);
    }
    ui.btngraphangle->setEnabled(false);
    ui.btngraphtime->setEnabled(true);
    refresh_cursor_window();
    repaint_chart();
}

namespace {
// setChecked() does not emit clicked(), so after raising a button the caller must run its handler
// itself to hide the curves.
void set_up(QPushButton *b)
{
    if (b)
        b->setChecked(false);
}
} // namespace

void TForm1::btngraphspeedClick()
{
    sync_curve_inputs();
    // Series 2 stands for the view: it is visible in time view and hidden in angle view.
    const bool time_view = Chart1->series_visible(2);
    if (button_down(ui.btngraphspeed)) {
        if (curve_settings.sensor_measures_angle || reference_has_angles(curve_chart)) {
            show_series(Chart1, {5, 6}, time_view);
            show_series(Chart1, {7, 8}, !time_view);
            Chart1->set_right_title(Messages[40]);
            // One right axis serves speed, power and the external sensor, so the other two are
            // switched off. Their handlers must be called after the buttons are raised: finding
            // them up, they take the hiding branch and call no further handler. With a button
            // still down, the handlers would keep calling each other.
            set_up(ui.btngraphpower);
            set_up(ui.btnGraphmerival);
            btngraphpowerClick();
            btnGraphmerivalClick();
        }
    } else {
        show_series(Chart1, {5, 6, 7, 8}, false);
    }
    refresh_cursor_window();
    repaint_chart();
}

void TForm1::btngraphpowerClick()
{
    sync_curve_inputs();
    const bool time_view = Chart1->series_visible(2);
    if (button_down(ui.btngraphpower)) {
        if (curve_settings.sensor_measures_angle || reference_has_angles(curve_chart)) {
            // Both pairs are set, not just the visible one, so curves of the other view cannot
            // stay on the chart.
            show_series(Chart1, {9, 10}, time_view);
            show_series(Chart1, {11, 12}, !time_view);
            Chart1->set_right_title(Messages[41]);
        }
        set_up(ui.btngraphspeed);
        set_up(ui.btnGraphmerival);
        btngraphspeedClick();
        btnGraphmerivalClick();
    } else {
        show_series(Chart1, {9, 10, 11, 12}, false);
    }
    refresh_cursor_window();
    repaint_chart();
}

void TForm1::btnGraphmerivalClick()
{
    sync_curve_inputs();
    const bool time_view = Chart1->series_visible(2);
    // Unlike speed and power, the external sensor's curves need no source of angles.
    if (button_down(ui.btnGraphmerival)) {
        show_series(Chart1, {14, 16}, time_view);
        show_series(Chart1, {13, 15}, !time_view);
        // The title follows the kind and unit held at this moment, so it has to be set again when
        // the kind changes, as open_graph_file_into does after loading a file.
        Chart1->set_right_title((live.ext.kind == 'T' ? Messages[46] : Messages[47]) + " [" + live.ext.unit_string +
                                "]");
        set_up(ui.btngraphspeed);
        set_up(ui.btngraphpower);
        btngraphspeedClick();
        btngraphpowerClick();
    } else {
        show_series(Chart1, {13, 14, 15, 16}, false);
    }
    refresh_cursor_window();
    repaint_chart();
}

void TForm1::ClearDiagram()
{
    // The reference set stays on the chart, so a new curve can be compared with it.
    curve_chart.clear_set(SeriesSet::actual);
    if (Chart1)
        Chart1->schedule_refresh();
}

void TForm1::btnplayClick()
{
    // The old curve, its snug point and the cursor go before recording starts, so nothing on the
    // chart still refers to samples that have been removed.
    ClearDiagram();
    set_controls_enabled({ui.bt_br_edit, ui.bt_br_down, ui.bt_br_up}, false);
    snug.reset();
    Chart1->set_border_visible(false);
    ui.btnplay->setEnabled(false);
    ui.BtnStop->setEnabled(true);
    // The cursor stays off during recording; BtnStopClick gives it back.
    ui.btnCursor->setEnabled(false);
    close_cursor_window();
    repaint_chart();
    // Samples arriving in the next 100 ms are not recorded.
    recorder.start_recording();
}

// Also called on lost samples and before graph files are opened or saved, so it has to leave the
// same idle state whether or not a recording was running.
void TForm1::BtnStopClick()
{
    recorder.stop_recording();
    ui.btnplay->setEnabled(true);
    ui.BtnStop->setEnabled(false);
    ui.btnCursor->setEnabled(true);
}

void TForm1::btnWipeClick()
{
    // The cursor is moved to the live curve before the reference set is emptied, so it does not
    // stay on a curve that is gone.
    cursor_follow_live();
    curve_chart.clear_set(SeriesSet::reference);
    repaint_chart();
    // With no sensor and no actual curve nothing is left to view. Loading a file enables these
    // buttons again.
    if (!sensor_connected() && curve_chart.series(2).empty())
        set_controls_enabled({ui.btngraphtime, ui.btngraphangle, ui.btngraphspeed, ui.btngraphpower, ui.btnCursor},
                             false);
}

// Only leaves a request for the link; nothing on the chart changes here.
void TForm1::btnzeroClick() { link.zero_request = true; }

void TForm1::btnresetClick()
{
    // Only the cursor window goes at once. The curve stays until the link reports the reset, and
    // curves_reset_acknowledged then clears it.
    close_live_cursor_window();
    link.reset_request = true;
}

void TForm1::curves_reset_acknowledged()
{
    // The sensor cleared its values: the curve on the chart is gone with them.
    close_live_cursor_window();
    recorder.external_angle_value = 0;
    curve_chart.clear_set(SeriesSet::actual);
    set_controls_enabled({ui.bt_br_edit, ui.bt_br_down, ui.bt_br_up}, false);
    snug.reset();
    // Takes the angle window off the chart too, as update_chart_decorations draws it only while
    // this flag is set.
    recorder.angle_triggered = false;
    recorder.tim1 = 0;
    Chart1->set_border_visible(false);
    repaint_chart();
}

// Runs when the recorder reports the end of a curve. It has the snug point evaluated and writes
// the torque to the label and the values window; without a result, the earlier text and buttons
// stay untouched.
void TForm1::auswertung()
{
    sync_curve_inputs();
    const QWidget *gb18 = snug_torque_box(*this);
    const QWidget *gb19 = snug_point_box(*this);
    // Until the value boxes exist the snug controls stand on the graph tab.
    const bool markers_shown = (!gb18 && !gb19) || (gb18 && !gb18->isHidden()) || (gb19 && !gb19->isHidden());
    // isHidden() is true only for a box that was itself hidden, so a box on a tab that is not in
    // front still counts as shown. One shown box of the two is enough.
    const auto r = snug.evaluate(markers_shown);
    if (!r)
        return;
    snug_torque = r->snug_torque;
    ui.xlb_snugtorque->setText(chart_left_label(snug_torque) + " " + curve_units.unit_string);
    values_window_text(QStringLiteral("xlb_snugtorque"), ui.xlb_snugtorque->text());
    if (markers_shown)
        ui.bt_br_edit->setEnabled(true);
    Chart1->schedule_refresh();
}

void TForm1::bt_br_editClick()
{
    // The step buttons open up only if editing really starts, so without an editable snug point
    // they stay disabled.
    if (snug.start_editing()) {
        ui.bt_br_up->setEnabled(true);
        ui.bt_br_down->setEnabled(true);
    }
}

// Brings the member, the label, the values window and the chart into line after the snug point has
// moved. Call it only after a move that succeeded.
static void show_snug(TForm1 *form)
{
    form->snug_torque = form->snug.snug_torque();
    form->ui.xlb_snugtorque->setText(form->chart_left_label(form->snug_torque) + " " + form->curve_units.unit_string);
    form->values_window_text(QStringLiteral("xlb_snugtorque"), form->ui.xlb_snugtorque->text());
    form->Chart1->schedule_refresh();
}

void TForm1::bt_br_downClick()
{
    // A refused step returns false and leaves the display as it is.
    if (snug.step_left())
        show_snug(this);
}

void TForm1::bt_br_upClick()
{
    if (snug.step_right())
        show_snug(this);
}

void TForm1::Chart1ClickSeries(int series, int index)
{
    // An open cursor window takes the click for itself, so picking a cursor point cannot move the
    // snug point by accident.
    if (cursor_window_open()) {
        cursor_window_pick(series, index);
        return;
    }
    // With the cursor window closed, a click below the peak moves the snug
    // point while manual editing is on.
    if ((series == 1 || series == 2) && snug.place_at(index))
        show_snug(this);
}

// Shared by the save dialog and the export set. Returns false, after telling the operator, if the
// file could not be written.
bool TForm1::save_graphics(const QString &path)
{
    if (form_progress) {
        form_progress->Progressbar1->setRange(0, int(curve_chart.series(1).count()));
        form_progress->Progressbar1->setValue(0);
        form_progress->show();
    }
    const QByteArray text = build_graph_file(curve_chart, unit_type, live.ext.kind);
    // An empty path counts as a failed save: the write is skipped and the same message appears.
    const bool written = !path.isEmpty() && write_graph_file(path, text);
    close_progress();
    if (!written)
        curves_message_box(Messages[5]);
    return written;
}

bool TForm1::open_graph_file_into(const QString &path, SeriesSet target)
{
    sync_curve_inputs();
    // The whole file is read and checked before the chart is touched.
    const GraphFileRead read = read_graph_file(path);
    const GraphOpenOutcome o = open_graph_file(curve_chart, target, read,
                                               {sensor_connected(), unit_type, live.ext.kind});
    // A negative number means there is nothing to report. The message is independent of success,
    // which is why loaded is tested separately.
    if (o.message >= 0)
        curves_message_box(Messages[o.message]);
    // Must be worked out before unit_type takes the file's value below; afterwards the two would
    // be equal and the unit buttons would not be updated.
    const bool type_changed = o.loaded && o.unit_type != unit_type;
    if (o.loaded) {
        unit_type = o.unit_type;
        if (o.ext_from_file &&
            live.ext.take_kind(o.ext_tf, settings.extern_unit_t_selected, settings.extern_unit_f_selected)) {
            btnGraphmerivalClick();
            btnGraphmerivalClick();
        }
        if (target == SeriesSet::actual) {
            // The old snug indexes belong to a curve that is gone.
            snug.adopt_loaded(o.snug_index, o.peak_index);
            snug_torque = snug.snug_torque();
            // The step buttons are locked as well, so editing begun on the previous curve does not
            // carry over to the loaded one.
            set_controls_enabled({ui.bt_br_edit, ui.bt_br_down, ui.bt_br_up}, false);
        }
        // A loaded curve makes the view buttons useful also without a sensor.
        set_controls_enabled({ui.btngraphtime, ui.btngraphangle, ui.btngraphspeed, ui.btngraphpower, ui.btnCursor},
                             true);
        (Chart1->series_visible(2) || Chart1->series_visible(4) ? ui.btngraphtime : ui.btngraphangle)
            ->setEnabled(false);
    }
    // The view buttons follow the curves now on the chart (a reference
    // curve over angle shows them also without a sensor), the units and the
    // unit buttons the file's sensor type.
    refresh_values();
    if (type_changed)
        show_unit_items();
    repaint_chart();
    return o.loaded;
}

void TForm1::BtnOpenClick(QObject *sender)
{
    // Recording stops before any dialog opens, so no samples join the chart while the operator
    // chooses. It stays stopped if the choice is cancelled.
    BtnStopClick();
    QString path;
    // The form itself as sender means a dropped file, whose path already lies in dropfilename; any
    // other sender brings up the file picker.
    if (sender == this) {
        path = dropfilename;
    } else {
        path = pick_existing_file(this, QString(), QStringLiteral("graph file (*.kqg)"), "graph_file_open");
        if (path.isEmpty())
            return;
    }
    const bool reference = curves_ask_reference();
    open_graph_file_into(path, reference ? SeriesSet::reference : SeriesSet::actual);
}

void TForm1::BtnSaveClick()
{
    BtnStopClick();
    QFileDialog dialog(this, QString(), QString(), "graph file (*.kqg)");
    dialog.setObjectName("SaveDialogGraph");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets this one: "curve1" is saved as "curve1.kqg".
    dialog.setDefaultSuffix("kqg");
    if (exec_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    save_graphics(dialog.selectedFiles().first());
}

void TForm1::btnseriesMouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        // The counter is both the size of the set and the number of the next file: at 2, the curve
        // goes to file_path(2) and the counter becomes 3. At capacity nothing is written and a
        // message appears.
        if (export_num < curve_export_set::capacity) {
            if (!curve_chart.series(1).empty()) {
                const QString path = curve_export_set::file_path(export_num);
                ++export_num;
                save_graphics(path);
            } else {
                curves_message_box(Messages[6]);
            }
        } else {
            curves_message_box(Messages[39]);
        }
    } else if (button == Qt::RightButton) {
        // The counter must fall to 0 together with the files, or the next export would look for
        // curves that were deleted.
        curve_export_set::delete_all();
        export_num = 0;
    }
    ui.btnseries->setText(QString::number(export_num));
}

void TForm1::btnsaveExcelClick()
{
    // An empty set means the curve on the chart is exported, so there must be one. With curves in
    // the set the chart is not looked at.
    if (export_num == 0) {
        if (curve_chart.series(1).empty()) {
            curves_message_box(Messages[6]);
            return;
        }
        curves_open_graph_export(false);
    } else {
        curves_open_graph_export(true);
    }
}
