/*
 * Runs the parameter and calibration pages: builds them from descriptor tables on first use, shows
 * the entries of params and calib_params in them and takes the operator's changes back into those
 * entries. A control's name carries its kind, table and hexadecimal number, as in ed_cp_03, so one
 * handler serves a whole kind by parsing the sender's name. The handlers change the entry and call
 * refresh_values, which redraws the controls from the tables. While refresh_running is set, the
 * signals caused by that redraw are not taken as input. ensure_parameter_pages has to run before a
 * page control is needed; until then lookups find nothing.
 */
#include "app/main_window.h"
#include "app/named_button.h"
#include "core/ui/language_widgets.h"
#include "parameters/param_pages.h"
#include "core/ui/message_box.h"

#include "core/texts/message_texts.h"
#include "parameters/param_editor.h"
#include "parameters/param_types.h"
#include "exports/ui/form_values.h"
#include "app/station_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Both ends of the range belong to the table, hence the 1. Grid row r holds entry
// compensation_table_first + r - 1, because row 0 is the heading.
constexpr int compensation_rows = calib_no::compensation_table_last - calib_no::compensation_table_first + 1;
constexpr int group_columns = 3;
// Shared by the view ports of all sub-pages; the event filter and connect_parameter_controls
// recognise them by it.
constexpr const char *sub_page_view_port = "sub_page_view_port";

// Gives 10 as "0A" and 254 as "FE", the form in which refresh_values puts the number at the end of
// a control name.
QString hex2(int number) { return QString::number(number, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

// Key, focus and wheel events of the parameter controls, passed to the
// window's handlers by the control's name.
class ParamControlEvents final : public QObject {
public:
    // The window is the parent and so deletes the filter, which keeps the reference w_ valid for
    // as long as the filter lives.
    explicit ParamControlEvents(TForm1 &w) : QObject(&w), w_(w) {}

protected:
    // Returning false passes the event on to the control. Only Enter and a wheel turn that changed
    // or held a focused parameter are consumed here.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn:
            if (watched->objectName() == QLatin1String("ed_cp_03"))
                w_.ed_cp_03Enter();
            break;
        case QEvent::FocusOut:
            // Needed even when nothing was typed: the refresh in ed_Change puts the formatted text
            // back after ed_cp_03Enter has shown the raw number.
            if (qobject_cast<QLineEdit *>(watched))
                w_.ed_Change(watched);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                break;
            // Enter applies: an edit's typed text, a list's selected item.
            if (qobject_cast<QLineEdit *>(watched))
                w_.ed_Change(watched);
            else
                w_.cb_Change(watched);
            // Consumed, so the edit or list does not act on the same Enter a second time.
            return true;
        }
        case QEvent::Wheel:
            // The window turns the focused value first; a sub-page's scrolled
            // view would otherwise take the wheel to scroll.
            if (watched == &w_ || watched->objectName() == QLatin1String(sub_page_view_port))
                return w_.FormMouseWheel(static_cast<QWheelEvent *>(e)->angleDelta().y() > 0);
            break;
        default:
            break;
        }
        return false;
    }

private:
    TForm1 &w_;
};

// Makes one input per parameter number the group covers, side by side in one row. The unit label,
// step buttons and dial exist once and carry the group's first number, so in a group covering two
// numbers they would belong to the first.
QGroupBox *make_group(QWidget *page, ParamTableKind table, const ParamGroupDescriptor &g)
{
    auto *box = new QGroupBox(QString::fromUtf8(g.caption), page);
    box->setObjectName(param_control_name("gb", table, g.number));
    auto *row = new QHBoxLayout(box);
    for (int n = g.number; n < g.number + g.numbers(); ++n) {
        if (g.widget == ParamWidget::list) {
            auto *list = new QComboBox(box);
            list->setObjectName(param_control_name("cb", table, n));
            for (const char *item : g.items)
                list->addItem(QString::fromUtf8(item));
            // Inputs share the free width equally through their stretch of 1, while the unit label
            // and the step controls keep their own width.
            row->addWidget(list, 1);
            continue;
        }
        auto *edit = new QLineEdit(box);
        edit->setObjectName(param_control_name("ed", table, n));
        row->addWidget(edit, 1);
    }
    if (g.widget == ParamWidget::edit) {
        auto *unit = new QLabel(box);
        unit->setObjectName(param_control_name("lu", table, g.number));
        unit->setMinimumWidth(50);
        row->addWidget(unit);
    }
    if (g.has_wheel()) {
        auto *down = new QToolButton(box);
        down->setObjectName(param_control_name("bd", table, g.number));
        down->setArrowType(Qt::DownArrow);
        auto *up = new QToolButton(box);
        up->setObjectName(param_control_name("bu", table, g.number));
        up->setArrowType(Qt::UpArrow);
        // Range and position are left at their defaults here; refresh_values sets them from the
        // entry.
        auto *wheel = new QDial(box);
        wheel->setObjectName(param_control_name("jw", table, g.number));
        wheel->setFixedSize(36, 36);
        // Turning past an end stops there instead of jumping from the maximum to the minimum,
        // which would be a large change of the parameter.
        wheel->setWrapping(false);
        row->addWidget(down);
        row->addWidget(up);
        row->addWidget(wheel);
    }
    return box;
}

// A sub-page's controls sit in a scrolled view: at the window's minimum size
// a page with many groups scrolls instead of squashing its rows.
QGridLayout *sub_page_grid(QWidget *page)
{
    // Expects a sheet made by make_sub_page, whose direct child is the scroll area holding the
    // grid. Any sheet without one gives null, which the callers below do not expect.
    auto *view = page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    return view ? qobject_cast<QGridLayout *>(view->widget()->layout()) : nullptr;
}

// Nests sheet, scroll area, page and grid, and fills the grid row by row. With three columns the
// group at i = 4 goes to row 1, column 1.
QWidget *make_sub_page(QTabWidget *pages, const ParamSubPageDescriptor &d)
{
    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QString::fromLatin1(d.name));
    auto *sheet_layout = new QVBoxLayout(sheet);
    sheet_layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new QScrollArea(sheet);
    view->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the view, so the groups use the full width; without it the page
    // would keep its own size inside a larger view.
    view->setWidgetResizable(true);
    view->viewport()->setObjectName(QString::fromLatin1(sub_page_view_port));
    sheet_layout->addWidget(view);
    auto *page = new QWidget(view);
    view->setWidget(page);
    auto *grid = new QGridLayout(page);
    int i = 0;
    for (const ParamGroupDescriptor &g : d.groups) {
        grid->addWidget(make_group(page, d.table, g), i / group_columns, i % group_columns);
        ++i;
    }
    // The stretch row takes the spare height and keeps the groups at the top. After 7 groups i is
    // 7, rows 0 to 2 are filled and row 4 stretches.
    grid->setRowStretch(i / group_columns + 2, 1);
    pages->addTab(sheet, QString::fromUtf8(d.caption));
    return sheet;
}

// The dashes stand until refresh_values writes a text. The object name lets other code, such as a
// language file, address the label.
QLabel *add_label(QWidget *parent, QGridLayout *grid, const char *name, int row, int column)
{
    auto *label = new QLabel(QStringLiteral("----"), parent);
    label->setObjectName(QString::fromLatin1(name));
    grid->addWidget(label, row, column);
    return label;
}

// The tolerance-window labels of the "Control Mode" page.
void add_window_labels(QWidget *sheet, MainWindowControls &ui)
{
    QGridLayout *grid = sub_page_grid(sheet);
    QWidget *page = grid->parentWidget();
    auto *box = new QGroupBox(QStringLiteral("Target / Deviation"), page);
    box->setObjectName(QStringLiteral("gb_tardev"));
    auto *g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("Window 1:"), box), 0, 0);
    ui.lb_target1 = add_label(box, g, "lb_target1", 0, 1);
    ui.lb_dev1 = add_label(box, g, "lb_dev1", 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Window 2:"), box), 1, 0);
    ui.lb_target2 = add_label(box, g, "lb_target2", 1, 1);
    ui.lb_dev2 = add_label(box, g, "lb_dev2", 1, 2);
    // rowCount is the first unused row, so the box lands below the groups, whatever their number,
    // and spans their three columns.
    grid->addWidget(box, grid->rowCount(), 0, 1, group_columns);
}

QTableWidget *add_compensation_grid(QWidget *sheet)
{
    QGridLayout *grid = sub_page_grid(sheet);
    QWidget *page = grid->parentWidget();
    // One row more than there are entries, for the heading.
    auto *table = new QTableWidget(compensation_rows + 1, 2, page);
    table->setObjectName(QStringLiteral("sg_compensation"));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // Row 0 and column 0 are fixed cells, as the headers and row numbers.
    auto fixed_cell = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        // Enabled but neither selectable nor editable, so the operator cannot change headings or
        // row numbers.
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    table->setItem(0, 0, fixed_cell(QStringLiteral("No.")));
    table->setItem(0, 1, fixed_cell(QStringLiteral("Value")));
    for (int r = 1; r <= compensation_rows; ++r) {
        // The shown numbers start at 0: row 1 reads "0" and stands for the first compensation
        // entry.
        table->setItem(r, 0, fixed_cell(QString::number(r - 1)));
        // Each value cell needs an item from the start, because refresh_values writes into
        // existing items and skips a cell without one.
        table->setItem(r, 1, new QTableWidgetItem);
    }
    // Column 3 is the first one right of the groups. The table spans the grid's whole height, so
    // it does not push the groups down.
    grid->addWidget(table, 0, group_columns, grid->rowCount() + 1, 1);
    return table;
}

// Puts the button and the check box in one row below the groups and keeps both in ui, where
// connect_parameter_controls connects them.
void add_offset_controls(QWidget *sheet, MainWindowControls &ui)
{
    QGridLayout *grid = sub_page_grid(sheet);
    QWidget *page = grid->parentWidget();
    auto *row = new QHBoxLayout;
    ui.btnsetoffset = add_named_button(page, row, "btnsetoffset", "Set Offset");
    auto *temp_log = new QCheckBox(QStringLiteral("Temp log"), page);
    temp_log->setObjectName(QStringLiteral("CheckBox1"));
    ui.CheckBox1 = temp_log;
    row->addWidget(temp_log);
    row->addStretch();
    grid->addLayout(row, grid->rowCount(), 0, 1, group_columns);
}

// A button of a page's bottom row and where the window keeps it.
struct PageButton {
    // Address of the window's own pointer, so build_page can store the new button there. The
    // descriptor can be made, and its name read, while that pointer is still null.
    QPushButton **control;
    const char *name;
    const char *caption;
};

// Fills one main sheet with the tabs on top and the button panel below. The sub-page table sets
// the tab order, and the tabs get the spare height through their stretch of 1.
QTabWidget *build_page(QWidget *sheet, const char *pages_name, const char *panel_name,
                       const std::vector<ParamSubPageDescriptor> &sub_pages, const std::array<PageButton, 3> &buttons)
{
    auto *layout = new QVBoxLayout(sheet);
    auto *pages = new QTabWidget(sheet);
    pages->setObjectName(QString::fromLatin1(pages_name));
    for (const ParamSubPageDescriptor &d : sub_pages)
        make_sub_page(pages, d);
    layout->addWidget(pages, 1);
    auto *panel = new QWidget(sheet);
    panel->setObjectName(QString::fromLatin1(panel_name));
    auto *row = new QHBoxLayout(panel);
    for (const PageButton &b : buttons)
        *b.control = add_named_button(panel, row, b.name, QString::fromLatin1(b.caption));
    row->addStretch();
    layout->addWidget(panel);
    return pages;
}

std::array<PageButton, 3> parameter_buttons(MainWindowControls &ui)
{
    return {{{&ui.btn_param_open, "btn_param_open", "Load Parameters from File"},
             {&ui.btn_param_save, "btn_param_save", "Save Parameters to File"},
             {&ui.btnParamSave, "btnParamSave", "Save Parameters in Sensor"}}};
}

std::array<PageButton, 3> calibration_buttons(MainWindowControls &ui)
{
    return {{{&ui.btn_calib_open, "btn_calib_open", "Load Calibration Parameters from File"},
             {&ui.btn_calib_save, "btn_calib_save", "Save Calibration Parameters to File"},
             {&ui.btncalibsave, "btncalibsave", "Save Calibration Parameters in Sensor"}}};
}

// The names of the controls build_parameter_pages makes, without making
// them: a language file's lines for them wait until they are built.
QStringList parameter_page_control_names(MainWindowControls &ui)
{
    // Has to match what the build functions make. A control added there needs its name here too,
    // or its language lines are not known to belong to something built later.
    QStringList names{"PageControl2", "Panel5", "PageControl3", "Panel6", "gb_tardev", "lb_target1", "lb_dev1",
                      "lb_target2", "lb_dev2", "btnsetoffset", "CheckBox1", "sg_compensation"};
    for (const auto &buttons : {parameter_buttons(ui), calibration_buttons(ui)})
        for (const PageButton &b : buttons)
            names << QString::fromLatin1(b.name);
    for (const auto *pages : {&parameter_sub_pages(), &calibration_sub_pages()}) {
        for (const ParamSubPageDescriptor &d : *pages) {
            names << QString::fromLatin1(d.name) << QString::fromLatin1(sub_page_view_port);
            // Follows the same rules as make_group: a name for each input number, but unit label
            // and step controls only under the first number of the group.
            for (const ParamGroupDescriptor &g : d.groups) {
                names << param_control_name("gb", d.table, g.number);
                for (int n = g.number; n < g.number + g.numbers(); ++n)
                    names << param_control_name(g.widget == ParamWidget::list ? "cb" : "ed", d.table, n);
                if (g.widget == ParamWidget::edit)
                    names << param_control_name("lu", d.table, g.number);
                if (g.has_wheel())
                    for (const char *kind : {"bd", "bu", "jw"})
                        names << param_control_name(kind, d.table, g.number);
            }
        }
    }
    // The view port name was added once per sub-page.
    names.removeDuplicates();
    return names;
}

// Made anew for each use, because units, sensor type and calibration change at run time. The scale
// is passed as a pointer into the window, so a context must not outlive it.
ParamTextContext text_context(const TForm1 &w)
{
    ParamTextContext ctx;
    ctx.scale = &w.torque_scale;
    ctx.angle_unit_string = w.angle_unit_string;
    ctx.force_sensor = w.unit_type == unit_type_force;
    ctx.off_text = Messages[96];
    ctx.cal_parameter_0 = w.calib_params[calib_no::cal_pos].Value;
    return ctx;
}

// The type codes lie parallel to the entries: the same index finds a parameter's type here and its
// value through param_entry.
const std::array<int32_t, param_count> &types_of(ParamTableKind table)
{
    return table == ParamTableKind::params ? params_type : calib_params_type;
}

// Marks an edit whose text the operator changed but which is not applied yet. Bold shows it on the
// page; the "typed" property is what ed_Change tests.
void set_typed_mark(QLineEdit *edit, bool typed)
{
    QFont f = edit->font();
    // The font is set only when it changes, which spares the layout work during refreshes that
    // clear the mark on many edits.
    if (f.bold() != typed) {
        f.setBold(typed);
        edit->setFont(f);
    }
    edit->setProperty("typed", typed);
}

// Fits a label's font into its box: from 20 points down.
void fit_font(QLabel *label, int box_width)
{
    if (!label || box_width <= 0)
        return;
    QFont f = label->font();
    // The callback measures the label's present text at a trial size, so the text has to be set
    // before fit_font is called.
    const int size = fitting_font_size(box_width, [&](int s) {
        QFont probe = f;
        probe.setPointSize(s);
        return QFontMetrics(probe).horizontalAdvance(label->text());
    });
    if (f.pointSize() != size) {
        f.setPointSize(size);
        label->setFont(f);
    }
}

} // namespace

Param_t &TForm1::param_entry(ParamTableKind table, int number)
{
    // The mask keeps the index within 0 to 255; a number such as 0x103 would address entry 0x03.
    return (table == ParamTableKind::params ? params : calib_params)[size_t(number & 0xFF)];
}

// The tab of a sub-page the page table names; -1 when `pages` has none.
static int sub_page_index(const QTabWidget *pages, const char *sheet_name)
{
    // A null tab widget skips the loop, so showing or enabling a tab before the pages exist does
    // nothing.
    for (int i = 0; pages && i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == QLatin1String(sheet_name))
            return i;
    return -1;
}

QWidget *TForm1::param_control(const char *kind, ParamTableKind table, int number) const
{
    // A name that is not in the table gives null. That covers parameters without a control as well
    // as the time before the pages are built, so callers test the result.
    return ui.param_controls.value(param_control_name(kind, table, number));
}

void TForm1::set_tab_visible_in(QTabWidget *pages, const char *sheet_name, bool visible)
{
    const int index = sub_page_index(pages, sheet_name);
    if (index >= 0)
        pages->setTabVisible(index, visible);
}

void TForm1::set_tab_enabled_in(QTabWidget *pages, const char *sheet_name, bool enabled)
{
    const int index = sub_page_index(pages, sheet_name);
    if (index >= 0)
        pages->setTabEnabled(index, enabled);
}

void TForm1::setup_parameter_editor()
{
    // The window passes the wheel to the focused parameter edit even before
    // the pages exist (the wheel then finds no such edit).
    installEventFilter(new ParamControlEvents(*this));
    // Opening either sheet builds both of them, so the cost of making the controls falls on the
    // first visit and not on the start.
    connect(ui.PageControl1, &QTabWidget::currentChanged, this, [this] {
        const QWidget *page = ui.PageControl1->currentWidget();
        if (page == ui.TabSheet3 || page == ui.TabSheet4)
            ensure_parameter_pages();
    });

    // Stays set until ensure_parameter_pages clears it, once the named controls exist.
    setProperty(controls_built_later_property, parameter_page_control_names(ui));

    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    // Timer3Timer looks ten times a second for a parameter file requested by a scanned code.
    Timer3->setInterval(100);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    Timer3->start();

    // Offset and parameter load run on after the call that started them, so their results come
    // back through these two signals.
    connect(&station_, &Station::offset_finished, this, &TForm1::offset_ended);
    connect(&station_, &Station::param_load_finished, this, &TForm1::param_load_ended);
    refresh_parameter_pages = [this] { refresh_values(); };
}

void TForm1::ensure_parameter_pages()
{
    // PageControl2 is set by the build itself, so the calls below, and later visits to the sheets,
    // do not build a second time.
    if (ui.PageControl2)
        return;
    build_parameter_pages();
    setProperty(controls_built_later_property, QVariant());
    // What was set while the pages did not exist, in the order the window
    // set it: texts, branding, access, then the values.
    apply_language_to_parameter_pages();
    brand_parameter_buttons();
    // An empty optional means that no access was set before the pages existed; the controls then
    // keep the state they were built with.
    if (parameter_page_access_)
        apply_parameter_page_access(*parameter_page_access_);
    if (calib_items_visible_)
        HideCalibItems(*calib_items_visible_);
    refresh_values();
}

void TForm1::build_parameter_pages()
{
    QWidget *parameters = ui.TabSheet3;
    QWidget *calibration = ui.TabSheet4;
    if (!parameters || !calibration || ui.PageControl2)
        return;
    ui.PageControl2 = build_page(parameters, "PageControl2", "Panel5", parameter_sub_pages(), parameter_buttons(ui));
    ui.PageControl3 = build_page(calibration, "PageControl3", "Panel6", calibration_sub_pages(), calibration_buttons(ui));
    // The names asked for below have to be in the sub-page tables. An unknown one gives index -1
    // and with it no sheet for the add functions to fill.
    const auto sub_page = [](QTabWidget *pages, const char *name) {
        return pages->widget(sub_page_index(pages, name));
    };
    add_window_labels(sub_page(ui.PageControl2, param_sub_page::control_mode), ui);
    add_offset_controls(sub_page(ui.PageControl3, param_sub_page::sensor_calibration), ui);
    ui.sg_compensation = add_compensation_grid(sub_page(ui.PageControl3, param_sub_page::compensation));
    // Comes last, because it searches the window for finished controls. It also means that filling
    // lists and cells during the build reaches no handler.
    connect_parameter_controls();
}

void TForm1::connect_parameter_controls()
{
    auto *events = new ParamControlEvents(*this);
    for (QWidget *view_port : findChildren<QWidget *>(QString::fromLatin1(sub_page_view_port)))
        view_port->installEventFilter(events);
    // Searches the whole window, not just the two sheets. Controls whose names do not parse as
    // parameter names are passed over.
    for (QWidget *w : findChildren<QWidget *>()) {
        const std::optional<ParamControlRef> ref = parse_param_control_name(w->objectName());
        if (!ref)
            continue;
        // This table is what param_control and refresh_values look in; a control missing from it
        // is neither shown nor updated.
        ui.param_controls.insert(w->objectName(), w);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->installEventFilter(events);
            // textEdited reports typing but not setText, so a refresh does not mark its own texts
            // as typed.
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { ed_value_Change(edit); });
        } else if (auto *list = qobject_cast<QComboBox *>(w)) {
            list->installEventFilter(events);
            // Also fires when refresh_values selects an item; cb_Change returns then because
            // refresh_running is set.
            connect(list, &QComboBox::currentIndexChanged, this, [this, list] { cb_Change(list); });
        } else if (auto *wheel = qobject_cast<QDial *>(w)) {
            connect(wheel, &QDial::valueChanged, this, [this, wheel](int v) { jw_pp_03ValueChanged(wheel, v); });
        } else if (auto *button = qobject_cast<QToolButton *>(w)) {
            // Reacts to the press and not to the click, so the first step comes at once and
            // holding the button can repeat it.
            connect(button, &QToolButton::pressed, this, [this, button] { button_MouseDown(button); });
        }
    }
    auto on = [this](QAbstractButton *b, void (TForm1::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, handler);
    };
    on(ui.btnsetoffset, &TForm1::btnsetoffsetClick);
    on(ui.btnParamSave, &TForm1::btnParamSaveClick);
    on(ui.btncalibsave, &TForm1::btncalibsaveClick);
    on(ui.CheckBox1, &TForm1::CheckBox1Click);
    on(ui.btn_param_save, &TForm1::btn_param_saveClick);
    // Both save buttons share a handler, since save_params writes parameters and calibration
    // values into the same file.
    on(ui.btn_calib_save, &TForm1::btn_param_saveClick);
    // The open buttons pass themselves along, because the handler tells by the button's name
    // whether calibration values are to be read.
    for (QPushButton *b : {ui.btn_param_open, ui.btn_calib_open})
        connect(b, &QPushButton::clicked, this, [this, b] { btn_param_openClick(b); });
    connect(ui.sg_compensation, &QTableWidget::cellChanged, this, &TForm1::sg_compensationCellsChanged);
    // The delegate closes its editor when a cell has been edited, which is the moment to move on
    // to the next row.
    connect(ui.sg_compensation->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            &TForm1::sg_compensationEditingDone);
}

// Redraws the window from the tables and is the common last step of the edit handlers. It also
// works before the pages exist, since their controls are looked up and skipped when missing. The
// order matters: unit and sensor type are settled first, because the parameter texts are built
// from them.
void TForm1::refresh_values()
{
    // Stays set until the last line. A return added in between would leave it set, and the
    // handlers would then ignore the operator's edits.
    refresh_running = true;
    const bool connected = sensor_connected();
    const bool measures_angle = calib_params[calib_no::encoder_resolution].Value > 0;

    set_tab_visible_in(ui.PageControl2, param_sub_page::angle_control_mode, measures_angle);

    // Graph view buttons follow what the sensor (or a loaded curve) can show.
    const int unit_type_before = unit_type;
    ui.btnGraphmerival->setVisible(true);
    ui.btnGraphmerival->setEnabled(true);
    sync_curve_inputs();
    const ChartSeries &reference_over_angle = curve_chart.series(3);
    // Without an angle-measuring sensor or an external angle, a loaded curve can still show the
    // angle view. Its reference series must not be empty, and its largest x has to differ from its
    // largest y.
    const bool angle_view = measures_angle || settings.external_angle ||
                            (!reference_over_angle.empty() && reference_over_angle.max_x() != reference_over_angle.max_y());
    for (QPushButton *b : {ui.btngraphtime, ui.btngraphangle, ui.btngraphspeed, ui.btngraphpower})
        b->setVisible(angle_view);
    if (angle_view) {
        set_controls_enabled({ui.btngraphspeed, ui.btngraphpower}, true);
        // The disabled one of these buttons marks the view in use. With both disabled neither
        // could be chosen, so the angle button is freed.
        if (!ui.btngraphtime->isEnabled() && !ui.btngraphangle->isEnabled())
            ui.btngraphangle->setEnabled(true);
    } else {
        for (QPushButton *b : {ui.btngraphspeed, ui.btngraphpower}) {
            b->setEnabled(false);
            b->setChecked(false);
        }
        // setChecked does not emit clicked, so both handlers are called by hand to follow the
        // unchecked buttons.
        btngraphspeedClick();
        btngraphpowerClick();
    }

    if (QLabel *type_label = ui.xlb_sensor_type) {
        type_label->setText(connected ? calib_params[calib_no::sensor_identification].text : QString());
        if (!connected && ui.xlb_serial)
            ui.xlb_serial->clear();
    }
    update_torque_range();
    SelectUnit(0);
    if (QLabel *range = ui.xlb_torque_range)
        range->setText(connected ? (torque_scale.get_torque_string(32000) + " " + unit_string).trimmed() : QString());
    // Without a sensor the type stays the last sensor's or an opened graph
    // file's: the calibration parameters may still be a former sensor's.
    if (connected)
        unit_type =
            sensor_type_is_torque(calib_params[calib_no::sensor_type].Value) ? unit_type_torque : unit_type_force;
    // The first SelectUnit ran with the former type. After a change between torque and force it
    // runs again, before the texts below are made.
    if (unit_type != unit_type_before) {
        SelectUnit(0);
        show_unit_items();
    }

    // Made only now, because it copies the angle unit and the sensor type as they stand after the
    // steps above.
    const ParamTextContext ctx = text_context(*this);
    const QHash<QString, QWidget *> &controls = ui.param_controls;
    QTableWidget *compensation = ui.sg_compensation;
    for (ParamTableKind table : {ParamTableKind::params, ParamTableKind::calib}) {
        const char *t = table == ParamTableKind::params ? "pp" : "cp";
        for (int i = 0; i < param_list_number; ++i) {
            const Param_t &e = param_entry(table, i);
            const int code = types_of(table)[size_t(i)];
            // For calibration entry 3 this is "_cp_03", so the lookups below ask for lu_cp_03,
            // ed_cp_03, cb_cp_03 and jw_cp_03. Most entries have just some of these, and the
            // others come back null.
            const QString suffix = QStringLiteral("_%1_%2").arg(QLatin1String(t), hex2(i));
            if (auto *unit = qobject_cast<QLabel *>(controls.value("lu" + suffix)))
                unit->setText(param_unit_label(code, ctx));
            auto *edit = qobject_cast<QLineEdit *>(controls.value("ed" + suffix));
            if (edit)
                edit->setText(param_shown_text(code, e, ctx));
            if (table == ParamTableKind::calib && compensation && i >= calib_no::compensation_table_first &&
                i <= calib_no::compensation_table_last && e.implemented) {
                // The 1 skips the heading row: the entry four after the first one goes to row 5.
                // Entries the sensor does not implement leave their cell as it is.
                if (QTableWidgetItem *cell = compensation->item(i - calib_no::compensation_table_first + 1, 1))
                    cell->setText(compensation_cell_text(e));
            }
            if (auto *list = qobject_cast<QComboBox *>(controls.value("cb" + suffix))) {
                // Items above the sensor's maximum are disabled, not removed:
                // another sensor and the language file still find them.
                if (auto *model = qobject_cast<QStandardItemModel *>(list->model()))
                    for (int k = 0; k < model->rowCount(); ++k)
                        model->item(k)->setEnabled(k <= e.max);
                // A value equal to the item count, such as 3 in a list of three items, clears the
                // selection. One beyond that, or outside the entry's limits, leaves the list as it
                // was.
                if (e.min <= e.Value && e.Value <= e.max && e.Value <= list->count())
                    list->setCurrentIndex(e.Value < list->count() ? e.Value : -1);
            }
            if (auto *wheel = qobject_cast<QDial *>(controls.value("jw" + suffix))) {
                // The limits come before the value, because a dial cuts a new value to the range
                // it has. With an old maximum of 50, a value of 80 would end up as 50.
                if (wheel->minimum() != e.min)
                    wheel->setMinimum(e.min);
                if (wheel->maximum() != e.max)
                    wheel->setMaximum(e.max);
                if (wheel->value() != e.Value)
                    wheel->setValue(e.Value);
            }
            if (edit)
                set_typed_mark(edit, false);
        }
    }

    // Both windows are worked out from their limits in one go, giving the numbers kept in the
    // members and the matching texts for the labels.
    const ToleranceWindow w1 = tolerance_window(params[param_no::window1_min], params[param_no::window1_max],
                                                torque_scale, unit_string);
    const ToleranceWindow w2 = tolerance_window(params[param_no::window2_min], params[param_no::window2_max],
                                                torque_scale, unit_string);
    target1 = w1.target;
    deviation1 = w1.deviation;
    target2 = w2.target;
    deviation2 = w2.deviation;
    const std::pair<QLabel *, QString> window_texts[] = {{ui.lb_target1, w1.target_text},
                                                         {ui.lb_dev1, w1.deviation_text},
                                                         {ui.lb_target2, w2.target_text},
                                                         {ui.lb_dev2, w2.deviation_text}};
    // These labels belong to the "Control Mode" page and are null until it is built.
    for (const auto &[label, text] : window_texts)
        if (label)
            label->setText(text);
    // The combined texts in the value boxes of this window (21, 22) and of
    // the values window, each in the largest font its box takes.
    const std::pair<const char *, QString> combined[] = {{"xlb_deviation1", w1.combined()},
                                                         {"xlb_deviation2", w2.combined()}};
    for (const auto &[name, text] : combined) {
        if (QLabel *l = status_label(name)) {
            l->setText(text);
            // The enclosing box sets the available width, not the label, whose own width may
            // follow its text. The same holds for the values window below.
            fit_font(l, l->parentWidget() ? l->parentWidget()->width() : l->width());
        }
    }
    values_window_text(QStringLiteral("xlb_tardev1"), w1.combined());
    values_window_text(QStringLiteral("xlb_tardev2"), w2.combined());
    if (form_values)
        for (const char *name : {"xlb_tardev1", "xlb_tardev2"})
            if (QLabel *l = form_values->label(QString::fromLatin1(name)))
                fit_font(l, l->parentWidget() ? l->parentWidget()->width() : l->width());
    refresh_running = false;
}

void TForm1::ed_value_Change(QObject *sender)
{
    if (auto *edit = qobject_cast<QLineEdit *>(sender))
        set_typed_mark(edit, true);
}

void TForm1::ed_cp_03Enter()
{
    // While the operator types, the raw value stands alone.
    if (auto *edit = qobject_cast<QLineEdit *>(param_control("ed", ParamTableKind::calib, calib_no::max_offset_deviation))) {
        // The former state is put back instead of false, so that a call from within a running
        // refresh does not end its protection early.
        const bool was = refresh_running;
        refresh_running = true;
        edit->setText(QString::number(calib_params[calib_no::max_offset_deviation].Value));
        refresh_running = was;
    }
}

// Applies an edit after Enter or when it loses the focus. The entry is found through the edit's
// name, and the text is checked against the parameter's type code by apply_typed_text.
void TForm1::ed_Change(QObject *sender)
{
    auto *edit = qobject_cast<QLineEdit *>(sender);
    if (refresh_running || !edit)
        return;
    const std::optional<ParamControlRef> ref = parse_param_control_name(edit->objectName());
    if (!ref)
        return;
    // Only typed text is applied: leaving a field untouched changes nothing.
    bool refused = false;
    // Kept now, because the refresh below overwrites the edit and the message has to quote what
    // was typed.
    const QString typed = edit->text();
    if (edit->property("typed").toBool()) {
        const int code = types_of(ref->table)[size_t(ref->number)];
        refused = !apply_typed_text(code, param_entry(ref->table, ref->number), typed, text_context(*this));
    }
    // A refused text leaves the entry as it was, so nothing goes to the
    // sensor; the refresh shows the kept value again before the operator is
    // told (the message takes the focus, which applies the edit once more).
    refresh_values();
    if (refused)
        refuse_typed_text(edit, typed);
}

void TForm1::refuse_typed_text(QLineEdit *edit, const QString &typed)
{
    // One message at a time: a second typo replaces the first one's box.
    for (QMessageBox *old : findChildren<QMessageBox *>(QStringLiteral("param_text_message"), Qt::FindDirectChildrenOnly))
        old->close();
    // The edit sits directly in its group box, whose title tells the operator which parameter was
    // meant.
    const QGroupBox *group = qobject_cast<QGroupBox *>(edit->parentWidget());
    const QString caption = group ? group->title() : QString();
    param_message(QString(Messages[89]).arg(typed, caption), "param_text_message");
}

// Takes over a list selection made by the operator, both on the change itself and on Enter.
void TForm1::cb_Change(QObject *sender)
{
    auto *list = qobject_cast<QComboBox *>(sender);
    if (refresh_running || !list)
        return;
    const std::optional<ParamControlRef> ref = parse_param_control_name(list->objectName());
    if (!ref)
        return;
    const int index = list->currentIndex();
    Param_t &e = param_entry(ref->table, ref->number);
    // With a maximum of 2, index 3 is not stored, nor is -1 for no selection. The refresh then
    // turns the list back to the entry's value where it can.
    if (index >= 0 && index >= e.min && index <= e.max)
        e.Value = index;
    refresh_values();
}

// Stores the dial's value without a check of its own: refresh_values has given the dial the
// entry's minimum and maximum, so it cannot leave them.
void TForm1::jw_pp_03ValueChanged(QObject *sender, int value)
{
    if (refresh_running)
        return;
    const std::optional<ParamControlRef> ref = parse_param_control_name(sender->objectName());
    if (!ref)
        return;
    param_entry(ref->table, ref->number).Value = value;
    refresh_values();
}

void TForm1::sb_UpClick(QObject *sender)
{
    const std::optional<ParamControlRef> ref = parse_param_control_name(sender->objectName());
    if (!ref)
        return;
    Param_t &e = param_entry(ref->table, ref->number);
    // The size of the step depends on the parameter's type and the torque scale, unlike the wheel
    // in FormMouseWheel, which moves the raw value by 1.
    e.Value = param_step(e, types_of(ref->table)[size_t(ref->number)], true, torque_scale);
    if (!refresh_running)
        refresh_values();
}

void TForm1::sb_DownClick(QObject *sender)
{
    const std::optional<ParamControlRef> ref = parse_param_control_name(sender->objectName());
    if (!ref)
        return;
    Param_t &e = param_entry(ref->table, ref->number);
    e.Value = param_step(e, types_of(ref->table)[size_t(ref->number)], false, torque_scale);
    if (!refresh_running)
        refresh_values();
}

// Called when a step button is pressed. The name's first letters, "bu" or "bd", give the
// direction.
void TForm1::button_MouseDown(QObject *sender)
{
    // One step at once, then one after each repeat wait while a mouse button
    // is held; the waits run on a timer, so the tick and the window go on.
    const bool up = sender->objectName().startsWith(QLatin1String("bu"));
    const auto step_once = [this, up](QObject *button) {
        if (up)
            sb_UpClick(button);
        else
            sb_DownClick(button);
    };
    step_once(sender);
    // A child of the button, so it goes when the button goes, and its parent is the button the
    // next step needs.
    auto *repeat = new QTimer(sender);
    // Runs once per start, because the wait can differ from step to step; the timeout starts it
    // again with the wait for the next step.
    repeat->setSingleShot(true);
    repeat->setProperty("step", 1);
    connect(repeat, &QTimer::timeout, this, [repeat, step_once] {
        // Ends the repeat even if no release arrives. A press by keyboard holds no mouse button,
        // so it gives a single step.
        const bool held = (QApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)) != 0;
        if (!held) {
            repeat->deleteLater();
            return;
        }
        // Counts the steps made so far: the first wait uses 1, the wait after the second step uses
        // 2, and so on.
        const int step = repeat->property("step").toInt() + 1;
        repeat->setProperty("step", step);
        step_once(repeat->parent());
        repeat->start(auto_repeat_wait_ms(step));
    });
    if (auto *button = qobject_cast<QAbstractButton *>(sender))
        connect(button, &QAbstractButton::released, repeat, [repeat] {
            repeat->stop();
            repeat->deleteLater();
        });
    repeat->start(auto_repeat_wait_ms(1));
}

// Returns whether the wheel was used. False lets the sub-page scroll. At a limit the value stays
// but the answer is still true, so the page does not start to scroll under the operator's hand.
bool TForm1::FormMouseWheel(bool up)
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // Calibration edits are left out on purpose of the name test: with one of them focused, the
    // wheel scrolls the page.
    if (!edit || !edit->objectName().startsWith(QLatin1String("ed_pp_")))
        return false;
    const std::optional<ParamControlRef> ref = parse_param_control_name(edit->objectName());
    if (!ref)
        return false;
    Param_t &e = params[size_t(ref->number)];
    if (up && e.Value < e.max)
        ++e.Value;
    else if (!up && e.Value > e.min)
        --e.Value;
    if (!refresh_running)
        refresh_values();
    return true;
}

void TForm1::sg_compensationCellsChanged(int row, int column)
{
    // Besides the refresh's own writing, this drops changes in the heading row and the number
    // column, for which no entry exists.
    if (refresh_running || column != 1 || row < 1 || row > compensation_rows)
        return;
    QTableWidget *grid = ui.sg_compensation;
    const QTableWidgetItem *cell = grid ? grid->item(row, column) : nullptr;
    if (!cell)
        return;
    // Row 1 maps to the first compensation entry; the check above keeps the index within the
    // table.
    Param_t &e = calib_params[size_t(calib_no::compensation_table_first + row - 1)];
    // A cell that is no number or leaves the limits is refused; the refresh
    // puts the table's value back into it.
    if (const std::optional<int32_t> raw = compensation_raw_from_cell(cell->text(), e))
        e.Value = *raw;
    refresh_values();
}

void TForm1::sg_compensationEditingDone()
{
    QTableWidget *grid = ui.sg_compensation;
    // Lets the operator fill the column downwards without choosing each cell. In the last row the
    // selection stays where it is.
    if (grid && grid->currentRow() < grid->rowCount() - 1)
        grid->setCurrentCell(grid->currentRow() + 1, grid->currentColumn());
}

void TForm1::param_message(const QString &text, const char *name) { open_message_box(this, text, name); }

void TForm1::btnsetoffsetClick()
{
    // Only starts the work; the result arrives later in offset_ended. A missing calibration is
    // told at once, and a second click during a run changes nothing.
    switch (station_.start_offset()) {
    case Station::OffsetStart::NoCalibration:
        param_message(Messages[84], "offset_message");
        return;
    case Station::OffsetStart::Running:
        return;
    case Station::OffsetStart::Started:
        break;
    }
    if (QPushButton *button = ui.btnsetoffset)
        button->setEnabled(false);
}

void TForm1::offset_ended(Station::ActionEnd end, Station::ActionFailure)
{
    // The end comes inside the tick: the page and a message follow after it.
    QTimer::singleShot(0, this, [this, end] {
        // Enabled for any kind of end, or the button would stay locked after a failure. An end
        // that is neither done nor failed brings no message.
        if (QPushButton *button = ui.btnsetoffset)
            button->setEnabled(true);
        if (end == Station::ActionEnd::Done) {
            if (!refresh_running)
                refresh_values();
        } else if (end == Station::ActionEnd::Failed) {
            param_message(Messages[85], "offset_message");
        }
    });
}

// Leaves a request in the link and returns; nothing is sent from the click itself. The calibration
// button below works the same way with its own flag.
void TForm1::btnParamSaveClick() { link.param_save_request = true; }

void TForm1::btncalibsaveClick() { link.calib_param_save_request = true; }

void TForm1::CheckBox1Click()
{
    QCheckBox *box = ui.CheckBox1;
    if (box && box->isChecked()) {
        QString error;
        // The log file is written anew before logging is switched on, so a file that cannot be
        // written is noticed at the click and not at the first entry.
        if (!temperature_log.rewrite_temp_log(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                              &error)) {
            // Takes the tick back to show that nothing is logged. setChecked emits no clicked
            // signal, so this handler is not entered again.
            box->setChecked(false);
            write_temp_log_flag = false;
            param_message(error, "temp_log_message");
            return;
        }
        write_temp_log_flag = true;
        // The time of the last entry starts at the moment of switching on.
        last_temp_log = steady_clock().now_ms();
    } else {
        write_temp_log_flag = false;
    }
}

// Goes by its argument and not by its name: true shows the calibration items, false hides them.
void TForm1::HideCalibItems(bool visible)
{
    // Remembered even when the pages do not exist yet; ensure_parameter_pages applies it after
    // building them.
    calib_items_visible_ = visible;
    // Numbers 0 and 1, and 0x18 and 0x19 skipped below, keep the visibility they have.
    for (int i = 2; i <= 255; ++i) {
        if (i == 0x18 || i == 0x19)
            continue;
        if (QWidget *box = param_control("gb", ParamTableKind::calib, i))
            box->setVisible(visible && calib_params[size_t(i)].implemented);
    }
    for (const char *name :
         {param_sub_page::sensor_specification, param_sub_page::compensation, param_sub_page::sensor_calibration2})
        set_tab_visible_in(ui.PageControl3, name, visible);
}
