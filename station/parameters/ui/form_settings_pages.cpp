// The twelve pages of the settings dialog and their controls, by name.
#include "core/ui/radio_group.h"
#include "parameters/ui/form_settings.h"
#include "parameters/ui/form_settings_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace settings_widgets;

namespace {

// Builds the settings dialog's tabs and gives their controls the object names by which
// show_bindings and store_bindings find them, so a name changed here has to change in the binding
// table too: bound() ends the program when a control is missing. build_pages makes the sheets in
// tab order, hands each to its build method and evens out the layouts once the pages are filled.
// Clicks are wired here as well, mostly to the pickers, the LAN search and the database test.
// Values come later: the code here sets captions and fixed item lists, not settings.
const QStringList value_items_main{
    "Actual Value", "Peak Value", "Average Value", "Angle Value", "Result", "Speed", "Max. Speed", "Min. Speed",
    "Average Speed", "Power", "Max. Power", "Min. Power", "Average Power", "Angle from Trigger", "Merival Value",
    "Merival Max.", "Merival Min.", "Merival Average", "Snug Torque", "Snug Torque Edit", "Invalidate Last Result",
    "Target/Dev. Window 1", "Target/Dev. Window 2", "Number of Results"};

// Gives the Values window the main window's list without two entries, which moves the later ones
// up: "Number of Results" is item 23 of the main list but item 21 here. Where a list is bound as a
// mask, item n is bit n, so the two windows' masks cannot be exchanged, and an item inserted in
// the middle shifts the meaning of stored bits.
QStringList value_items_values()
{
    QStringList items = value_items_main;
    // The match is by exact text: an item reworded in the main list but not here would stay in the
    // Values window.
    items.removeAll(QStringLiteral("Snug Torque Edit"));
    items.removeAll(QStringLiteral("Invalidate Last Result"));
    return items;
}

// The sheet gets no layout here; that comes with the first controls placed on it. Tabs appear in
// the order of the calls, and both texts are read as Latin-1.
QWidget *page(QTabWidget *pages, const char *name, const char *caption)
{
    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QString::fromLatin1(name));
    pages->addTab(sheet, QString::fromLatin1(caption));
    return sheet;
}

// Pushes a page's controls to its top; its columns share the width, so path
// fields show as much of their paths as the dialog allows.
void close_page(QWidget *sheet)
{
    // The cast gives null for a sheet that has no layout or one of another kind, and such a page
    // is left as it is.
    if (auto *grid = qobject_cast<QGridLayout *>(sheet->layout())) {
        // rowCount() is one past the last used row, so the stretch goes to an empty row: with rows
        // 0 to 3 in use, row 4 takes the spare height. The grid then counts that row too, so a
        // control appended afterwards would land below the gap.
        grid->setRowStretch(grid->rowCount(), 1);
        // Columns where a control starts share the width; the others only
        // carry the spans of controls that start further left.
        QList<bool> starts(grid->columnCount(), false);
        // Only the column where an item begins is marked. An item at column 1 that spans two
        // columns marks column 1 and leaves column 2 at stretch 0, unless another item begins
        // there.
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, row_span = 0, column_span = 0;
            grid->getItemPosition(i, &row, &column, &row_span, &column_span);
            starts[column] = true;
        }
        // A stretch a page has already set is kept, such as the 3, 1, 3 of the visible results
        // page; only columns still at 0 are given one.
        for (int column = 0; column < grid->columnCount(); ++column)
            if (grid->columnStretch(column) == 0)
                grid->setColumnStretch(column, starts[column] ? 1 : 0);
    }
}

} // namespace

// Each build method gets its sheet already added to the tab widget, so the order of these calls is
// the order of the tabs. The pointers to controls which the build methods store are unset until
// this has run, so it has to come before code that shows, stores or reads the controls.
void Tform_settings::build_pages()
{
    AdvPageControl1 = new QTabWidget(this);
    AdvPageControl1->setObjectName(QStringLiteral("AdvPageControl1"));
    build_connection_page(page(AdvPageControl1, "Tabsheet1", "Connection"));
    build_program_page(page(AdvPageControl1, "Tabsheet2", "Program settings"));
    build_footswitch_page(page(AdvPageControl1, "Tabsheet9", "Footswitch"));
    build_visible_results_page(page(AdvPageControl1, "Tabsheet3", "Visible Results"));
    build_barcode_page(page(AdvPageControl1, "Tabsheet4", "Barcode option"));
    build_merival_page(page(AdvPageControl1, "tabsheet5", "Merival mode"));
    build_qs_page(page(AdvPageControl1, "TabSheet6", "QS-Output"));
    build_parameter_file_page(page(AdvPageControl1, "TabSheet7", "Parameter File Read"));
    build_security_page(page(AdvPageControl1, "TabSheet8", "Security"));
    build_external_angle_page(page(AdvPageControl1, "Tabsheet10", "External Angle Sensor"));
    build_database_page(page(AdvPageControl1, "TabSheet11", "Database"));
    build_ivrel_page(page(AdvPageControl1, "Tabsheet12", "Ivrel Mode"));
    // Runs after the pages are complete, because close_page works from the final row count and
    // from where the controls ended up.
    for (int i = 0; i < AdvPageControl1->count(); ++i)
        close_page(AdvPageControl1->widget(i));
}

// Lays out the choice between USB and Ethernet above the two groups it concerns. The LAN group is
// laid out partly by hand, since its address row holds several fields in one cell.
void Tform_settings::build_connection_page(QWidget *sheet)
{
    rg_connection = radio(sheet, "rg_connection", "Connection", {"USB", "Ethernet"});
    connect(rg_connection, &RadioGroup::item_clicked, this, [this] { rg_connectionClick(); });
    gb_usb = group(sheet, "gb_usb", "USB Settings", 1, 0);
    xcombobox_usb = combo(gb_usb, "xcombobox_usb", "USB Port:");
    xcombobox_usb->setMinimumWidth(300);

    // Beside the USB group rather than below it: the page fits a small screen.
    gb_lan = group(sheet, "gb_lan", "LAN Settings", 1, 1, 1, 2);
    // The four octets and their dots sit in a widget of their own, so that the group's grid sees
    // them as one cell beside the label. Without the zeroed margins the row would be indented
    // against the entries below it.
    auto *address_row = new QWidget(gb_lan);
    address_row->setObjectName(QStringLiteral("lan_address_row"));
    auto *address_layout = new QHBoxLayout(address_row);
    address_layout->setContentsMargins(0, 0, 0, 0);
    // Holds the addresses of the member pointers, so the loop can fill them in turn: at i = 2 it
    // adds the dot "Label_dot2", creates "ed_ip3" and stores it in ed_ip3.
    QLineEdit **octets[] = {&ed_ip1, &ed_ip2, &ed_ip3, &ed_ip4};
    for (int i = 0; i < 4; ++i) {
        // Dots go between octets, so the first field gets none and four fields have three dots.
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("."), address_row);
            dot->setObjectName(QStringLiteral("Label_dot%1").arg(i));
            address_layout->addWidget(dot);
        }
        auto *octet = new QLineEdit(address_row);
        octet->setObjectName(QStringLiteral("ed_ip%1").arg(i + 1));
        octet->setFixedWidth(45);
        address_layout->addWidget(octet);
        *octets[i] = octet;
    }
    // Takes the spare width at the right end; otherwise the fixed-width octets would be spread
    // apart across the row.
    address_layout->addStretch();
    // Installs the group's layout before the helpers below place anything in it; a widget can have
    // only one. The address takes row 0 and the two server groups are put at rows 3 and 4, which
    // leaves room between for the port and the search button.
    auto *lan_grid = new QGridLayout(gb_lan);
    auto *address_label = new QLabel(QStringLiteral("IP Address:"), gb_lan);
    address_label->setObjectName(QStringLiteral("Label_ed_ip1"));
    lan_grid->addWidget(address_label, 0, 0);
    lan_grid->addWidget(address_row, 0, 1);
    ed_port = edit(gb_lan, "ed_port", "Port:");
    Button3 = button(gb_lan, "Button3", "Search Sensors in LAN");
    // While a search runs, Button3Click replaces this caption and keeps it in search_caption_;
    // end_discovery_busy puts it back.
    connect(Button3, &QPushButton::clicked, this, &Tform_settings::Button3Click);
    gb_graph = group(gb_lan, "gb_graph", "LAN Graph Server", 3, 0, 1, 3);
    check(gb_graph, "cb_graph", "Enable");
    ed_graph_port = edit(gb_graph, "ed_graph_port", "Port:");
    gb_results = group(gb_lan, "gb_results", "LAN Results Server", 4, 0, 1, 3);
    check(gb_results, "cb_results", "Enable");
    ed_results_port = edit(gb_results, "ed_results_port", "Port:");
}

// Places groups in two columns, some of them over two rows. Folder fields go through pick_folder,
// which leaves the text alone when the picker is cancelled; the sound fields use Button9Click, as
// they hold a file.
void Tform_settings::build_program_page(QWidget *sheet)
{
    auto *language = group(sheet, "GroupBox1", "Language", 0, 0);
    xcb_language = combo(language, "xcb_language", "Program Language:");

    // Each path() call below sets this to its own button, so the connect has to follow before the
    // next path() call; later it would wire the wrong button.
    QPushButton *picker = nullptr;
    auto *results = group(sheet, "gb_save_results", "Save results", 1, 0);
    lb_save_results = path(results, "lb_save_results", "Store Path:", "Button4", &picker);
    connect(picker, &QPushButton::clicked, this, [this] { pick_folder(lb_save_results); });
    check(results, "cb_save_results", "Enable");
    check(results, "cb_create_pdf", "Create PDF");
    check(results, "cb_ask_pdf", "Ask for PDF open");
    check(results, "cb_ask_excel", "Ask for Excel open");
    check(results, "cb_start_result_with_scancode", "Start Result Filename with Scancode");

    auto *graph = group(sheet, "gb_save_graph", "Auto save graph", 2, 0);
    lb_save_graph = path(graph, "lb_save_graph", "Store Path:", "Button5", &picker);
    connect(picker, &QPushButton::clicked, this, [this] { pick_folder(lb_save_graph); });
    check(graph, "cb_save_graph", "Enable");
    check(graph, "cb_start_graph_with_scancode", "Start Graph Filename with Scancode");

    auto *options = group(sheet, "gb_options", "Options", 0, 1, 2);
    check(options, "cb_auto_connect", "Auto connect on startup");
    check(options, "cb_auto_graph", "Auto enable graph on connect");
    check(options, "cb_auto_results", "Auto enable results on connect");
    // The row is fixed at 3, after the three boxes above. A box added before this group may need
    // the number raised, or the two would share a cell.
    auto *digital = group(options, "gb_digital_in", "Digital I/O", 3, 0, 1, 3);
    check(digital, "cb_digital_in", "Transmit Digital Inputs to Sensor");
    check(options, "cb_enable_delete", "Enable Delete Results");
    check(options, "cb_enable_invalidate", "Enable Invalidate Results");
    check(options, "cb_export_invalidate", "Export Invalidated Results (default)");

    auto *sound = group(sheet, "gb_sound", "Sounds", 2, 1, 2);
    // One row per sound: the names of its box, field and button, and the member that receives the
    // field. A further sound needs a row here and a member.
    const struct {
        const char *box;
        const char *caption;
        const char *label;
        const char *button;
        QLineEdit **field;
    } sounds[] = {{"cb_sound_ok", "Play OK Sound", "lb_sound_ok", "Button9", &lb_sound_ok},
                  {"cb_sound_not_ok", "Play NOT-OK Sound", "lb_sound_not_ok", "Button10", &lb_sound_not_ok},
                  {"cb_sound_min", "Play Lower Limit Sound", "lb_sound_min", "Button11", &lb_sound_min},
                  {"cb_sound_max", "Play Upper Limit Sound", "lb_sound_max", "Button12", &lb_sound_max}};
    for (const auto &s : sounds) {
        QLineEdit *field = path(sound, s.label, QString(), s.button, &picker);
        // The box stands where the file's (empty) label would: one row per
        // sound keeps the page within a small screen.
        auto *grid = qobject_cast<QGridLayout *>(sound->layout());
        // Found by the name "Label_" plus the field's name, so it depends on path() naming its
        // label that way even when the caption is empty.
        QLabel *empty = sound->findChild<QLabel *>(QStringLiteral("Label_") + QString::fromLatin1(s.label));
        int row = 0, column = 0, row_span = 0, column_span = 0;
        // The cell has to be read before the label is deleted, as deleting a widget takes it out
        // of its layout and its position is lost.
        grid->getItemPosition(grid->indexOf(empty), &row, &column, &row_span, &column_span);
        delete empty;
        auto *box = new QCheckBox(QString::fromLatin1(s.caption), sound);
        box->setObjectName(QString::fromLatin1(s.box));
        grid->addWidget(box, row, 0);
        *s.field = field;
        // The field is captured by value: the click comes long after this method has returned,
        // when the loop variables and the sounds table no longer exist.
        connect(picker, &QPushButton::clicked, this, [this, field] { Button9Click(field); });
    }

    auto *exchange = group(sheet, "gb_data_exchange", "Data Exchange Path", 3, 0);
    lb_dataexchange_path = path(exchange, "lb_dataexchange_path", "Store Path:", "Button15", &picker);
    connect(picker, &QPushButton::clicked, this, [this] { pick_folder(lb_dataexchange_path); });
}

// The device list is filled each time it is opened, through relist_footswitches; the other lists
// on this page are fixed and their order gives the index.
void Tform_settings::build_footswitch_page(QWidget *sheet)
{
    auto *foot = group(sheet, "gb_footswitch", "Footswitch", 0, 0);
    // The MIDI devices are listed when the operator opens the list, not at
    // every showing: that opens a client of the MIDI system each time.
    cb_footswitch = combo_filled_on_open(foot, "cb_footswitch", "Footswitch", [this] { relist_footswitches(); });
    cb_foot_mode = combo(foot, "cb_foot_mode", "Footswitch mode:",
                         {"Input 0", "Input 1", "Add Excel", "Keyboard Emulation"});
    auto *keyboard = group(sheet, "gb_keyboard", "Keyboard Emulation", 1, 0);
    // Not the same numbering as value_items_main: the result appears here twice, as number and as
    // string, so later items sit one further on. "Speed" is 6 here and 5 there, so an index from
    // one list must not be used in the other.
    cb_kb_output = combo(keyboard, "cb_kb_output", "Output Value:",
                         {"Actual Value", "Peak Value", "Average Value", "Angle Value", "Result (num)",
                          "Result (string)", "Speed", "Max. Speed", "Min. Speed", "Average Speed", "Power",
                          "max. Power", "Min. Power", "Average Power", "Angle from Trigger", "Merival Value",
                          "Merival Max. ", "Merival Min.", "Merival Average"});
    cb_kb_decimal = combo(keyboard, "cb_kb_decimal", "Output Value:", {".", ","});
    // The label is renamed after the combo box has been made, so later lookups must ask for
    // "lb_kb_decimal"; the "Label_" name finds nothing any more.
    if (auto *label = keyboard->findChild<QLabel *>(QStringLiteral("Label_cb_kb_decimal")))
        label->setObjectName(QStringLiteral("lb_kb_decimal"));
}

// Combines check lists for two windows, the units and the results table. Grid cells are given by
// number throughout, so a new group has to find a free one.
void Tform_settings::build_visible_results_page(QWidget *sheet)
{
    auto *main = group(sheet, "GroupBox2", "Main Window", 0, 0);
    CheckListBox1 = check_list(main, "CheckListBox1", value_items_main, 2);
    auto *values = group(sheet, "GroupBox3", "Values Window", 1, 0);
    CheckListBox2 = check_list(values, "CheckListBox2", value_items_values(), 2);
    // itemChanged is also sent when code changes a check mark. set_mask_checks therefore blocks
    // the list's signals while it fills the boxes, and CheckListBox1Click answers to the
    // operator's clicks rather than to loading. The box is passed along since both lists share the
    // handler.
    for (QListWidget *box : {CheckListBox1, CheckListBox2})
        connect(box, &QListWidget::itemChanged, this, [this, box] { CheckListBox1Click(box); });
    auto *torque = group(sheet, "GroupBox4", "Visible Units (Torque)", 0, 1);
    CheckListBox3 = check_list(torque, "CheckListBox3",
                               {"mNm", "cNm", "Nm", "In.Oz", "In.lbs", "Ft.lbs", QString::fromUtf8("kgf\u00B7cm"),
                                QString::fromUtf8("kgf\u00B7m")});
    auto *force = group(sheet, "GroupBox5", "Visible Units (Force)", 1, 1);
    CheckListBox4 = check_list(force, "CheckListBox4", {"mN", "cN", "N", "kN", "lbf", "ozf", "gf", "kgf"});
    // Valid only now that groups have been placed on the sheet: before that it has no layout and
    // the cast would give null.
    auto *grid = qobject_cast<QGridLayout *>(sheet->layout());
    auto *disable_set = new QCheckBox(QStringLiteral("Disable Set Button"), sheet);
    disable_set->setObjectName(QStringLiteral("cb_disable_set"));
    grid->addWidget(disable_set, 2, 0);
    auto *table = group(sheet, "GroupBox13", "Results Table", 0, 2, 3);
    // Starts without items. set_mask_checks stops at the list's count, so the items have to be
    // added before a mask is shown in it, or no box gets ticked.
    CheckListBox5 = check_list(table, "CheckListBox5", {}, 2);
    // The two-column lists take the width the unit lists do not need.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 3);
}

// Puts two plain widgets side by side in the group, each with a grid of its own, so the helpers
// can fill each column from the top independently of the other.
void Tform_settings::build_barcode_page(QWidget *sheet)
{
    gb_barcode = group(sheet, "gb_barcode", "Barcode-Scanner", 0, 0);
    // Two columns: the scanner and its paths, then what a scan requires and
    // the automatic export; in one column the page is taller than a small
    // screen.
    auto *columns = new QHBoxLayout(gb_barcode);
    auto *scanner_column = new QWidget(gb_barcode);
    auto *export_column = new QWidget(gb_barcode);
    // Both columns get the same width and sit at the top, so the shorter one is not stretched to
    // the taller one's height. Within a column the second grid column takes the spare width, which
    // goes to the entries rather than their labels.
    for (QWidget *column : {scanner_column, export_column}) {
        columns->addWidget(column, 1, Qt::AlignTop);
        (new QGridLayout(column))->setContentsMargins(0, 0, 0, 0);
        qobject_cast<QGridLayout *>(column->layout())->setColumnStretch(1, 1);
    }
    // The helpers place their controls in g, which is switched to the export column further down;
    // where a line stands decides the column it appears in.
    QWidget *g = scanner_column;
    QPushButton *picker = nullptr;
    check(g, "cb_barcode", "Enable");
    cb_barcode_comport = combo(g, "cb_barcode_comport", "Comport:");
    ed_barcode_prefix = edit(g, "ed_barcode_prefix", "Barcode Prefix:");
    lb_parameter_path = path(g, "lb_parameter_path", "Parameter path:", "Button6", &picker);
    connect(picker, &QPushButton::clicked, this, [this] { pick_folder(lb_parameter_path); });
    check(g, "cb_bc_parameter", "Enable");
    // This folder has a second use: Button16Click starts its file picker here when no export
    // template is entered yet.
    lb_template_path = path(g, "lb_template_path", "Template path:", "Button7", &picker);
    connect(picker, &QPushButton::clicked, this, [this] { pick_folder(lb_template_path); });
    check(g, "cb_bc_template", "Enable");
    lb_excel_path = path(g, "lb_excel_path", "Excel store path:", "Button8", &picker);
    connect(picker, &QPushButton::clicked, this, [this] { pick_folder(lb_excel_path); });
    check(g, "cb_bc_excel", "Enable");
    check(g, "cb_long_term", "Store long term values (Cpk)");
    cb_time_format = check(g, "cb_time_format", "Add Time information to result filename");
    rg_tab_after_scan = radio(g, "rg_tab_after_scan", "Active Tab After Scan", {"Graph Tab", "Results Tab"}, 2);
    // From here on the controls go to the right-hand column.
    g = export_column;
    check(g, "cb_Force_toolno", "Force Scan of Tool/Workpiece No.");
    check(g, "cb_force_batch", "Force Scan of Batch");
    check(g, "cb_force_toolname", "Force Scan of Tool/Workpiece Name");
    check(g, "cb_force_comment", "Force Scan of Comment");
    cb_export_cycles = combo(g, "cb_export_cycles", "Auto Export after Cycles:");
    check(g, "cb_fix_template", "Use Fix Template for Export");
    // Holds a file, not a folder, so its button goes to pick_template. With a file already
    // entered, the picker opens in that file's folder.
    lb_export_template = path(g, "lb_export_template", QString(), "Button16", &picker);
    connect(picker, &QPushButton::clicked, this, &Tform_settings::Button16Click);
    check(g, "cb_auto_export_graph", "Auto Export Graph");
    check(g, "cb_fix_template_graph", "Use Fix Template for Graph Export");
    // Unlike the template above, an empty field makes the picker start in "graph_templates" beside
    // the program, not in the template path.
    lb_export_template_graph = path(g, "lb_export_template_graph", QString(), "Button17", &picker);
    connect(picker, &QPushButton::clicked, this, &Tform_settings::Button17Click);
}

// Both groups offer the first six units of the matching lists on the visible results page, in the
// same order, so an index means the same unit in both places. If bound as an item index, a stored
// value past the end shows as the last item: 7 gives item 5. It is kept unless the operator
// changes the choice.
void Tform_settings::build_merival_page(QWidget *sheet)
{
    rg_extern_force = radio(sheet, "rg_extern_force", "Unit Force", {"mN", "cN", "N", "kN", "lbf", "ozf"});
    rg_extern_torque =
        radio(sheet, "rg_extern_torque", "Unit Torque", {"mNm", "cNm", "Nm", "In.Oz", "In.lbs", "Ft.lbs"});
}

// Sets the output folder, the file format and the boxes for the exported characteristics. The
// boxes are made from a table, so a new one needs a row there and a binding under the same object
// name.
void Tform_settings::build_qs_page(QWidget *sheet)
{
    auto *output = group(sheet, "GroupBox6", "Output Path", 0, 0);
    QPushButton *picker = nullptr;
    lb_qspath = path(output, "lb_qspath", QString(), "Button13", &picker);
    connect(picker, &QPushButton::clicked, this, [this] { pick_folder(lb_qspath); });
    check(output, "cb_qscomment", "Use Comment as sub directory");
    rg_qsformat = radio(sheet, "rg_qsformat", "Output Format", {"DFQ-Format", "DFD/DFX-Format"}, 2);
    auto *characteristics = group(sheet, "GroupBox8", "Characteristics", 2, 0);
    // Each box is captioned with the characteristic's text in the exported
    // file, so the operator sees the name the evaluation software shows.
    const struct {
        // The object name, by which the box is looked up; the caption can change without touching
        // the binding.
        const char *name;
        const char *caption;
    } boxes[] = {{"cb_max_torque", "Max.-Value"},      {"cb_min_torque", "Min.-Value"},
                 {"cb_avg_torque", "Avg.-Value"},      {"cb_angle", "Angle"},
                 {"cb_max_speed", "Max.-Speed"},       {"cb_min_speed", "Min.-Speed"},
                 {"cb_avg_speed", "Avg.-Speed"},       {"cb_max_power", "Max.-Power"},
                 {"cb_min_power", "Min.-Power"},       {"cb_avg_power", "Avg.-Power"},
                 {"cb_max_ext", "Max. Ext. Value"},    {"cb_min_ext", "Min. Ext. Value"},
                 {"cb_avg_ext", "Avg. Ext. Value"},    {"cb_ang_f_trig", "Angle from Trigger"}};
    // Two columns of seven: in one the page is taller than a small screen.
    auto *boxes_grid = new QGridLayout(characteristics);
    constexpr int rows = 7;
    int i = 0;
    for (const auto &b : boxes) {
        auto *box = new QCheckBox(QString::fromLatin1(b.caption), characteristics);
        box->setObjectName(QString::fromLatin1(b.name));
        // Fills downwards first: box 9, "cb_avg_power", goes to row 2 of column 1. A fifteenth
        // box, i = 14, would open a third column at row 0.
        boxes_grid->addWidget(box, i % rows, i / rows);
        ++i;
    }
    // Peak torque is always exported; the box only shows the stored state.
    characteristics->findChild<QCheckBox *>(QStringLiteral("cb_max_torque"))->setEnabled(false);
}

void Tform_settings::build_parameter_file_page(QWidget *sheet)
{
    auto *read = group(sheet, "GroupBox7", "Read from Parameter File", 0, 0);
    check(read, "cb_read_partno", "Part-/Toolno.");
    check(read, "cb_read_partname", "Part-/Toolname");
    check(read, "cb_read_batch", "Batch");
    check(read, "cb_read_comment", "Comment");
    // Placed on the sheet itself, outside the group, as it says what happens on a read and not
    // which field is read.
    check(sheet, "cb_clear_results", "Clear Graph/Results on File Read");
}

void Tform_settings::build_security_page(QWidget *sheet)
{
    auto *security = group(sheet, "GroupBox9", "Password Protection", 0, 0);
    check(security, "cb_param_password", "Parameter Password Protection");
    check(security, "cb_set_password", "Program Settings Password Protection");
    ed_password = edit(security, "ed_password", "Password:");
    ed_password->setEchoMode(QLineEdit::Password);
    // Removing the password is a choice of its own: an emptied entry keeps it.
    cb_clear_password = check(security, "cb_clear_password", "Remove Password");
    // toggled is sent for changes made by code as well, so clearing the box when the dialog is
    // shown also enables the entry again. If the box is already clear, no signal comes.
    connect(cb_clear_password, &QCheckBox::toggled, this, [this](bool remove) {
        // Text typed before is dropped, so a removal and a new password cannot both stand.
        // Unticking enables the entry but does not bring the text back.
        if (remove)
            ed_password->clear();
        ed_password->setEnabled(!remove);
    });
}

// The port list is created empty, so its items have to be added before a stored port can be
// selected. In a port_item row item 0 means port 1, so COM3 is item 2.
void Tform_settings::build_external_angle_page(QWidget *sheet)
{
    auto *angle = group(sheet, "GroupBox10", "External Angle Sensor", 0, 0);
    cb_angle_comport = combo(angle, "cb_angle_comport", "Comport:");
    check(angle, "cb_external_angle", "Enable External Angle Sensor");
}

void Tform_settings::build_database_page(QWidget *sheet)
{
    auto *results = group(sheet, "GroupBox11", "Results", 0, 0);
    check(results, "cb_results_database", "Write Results to Database");
    // Button14Click passes the current index on as the database type, 0 for MySQL and 1 for
    // Microsoft SQL Server, so the order of these items is part of the meaning.
    cb_results_database_type =
        combo(results, "cb_results_database_type", "Database Type:", {"MySQL", "Microsoft SQL Server"});
    ed_results_database_server = edit(results, "ed_results_database_server", "Server:");
    ed_results_database_port = edit(results, "ed_results_database_port", "TCP Port:");
    ed_results_database_name = edit(results, "ed_results_database_name", "Database Name:");
    ed_results_database_user = edit(results, "ed_results_database_user", "Username:");
    ed_results_database_password = edit(results, "ed_results_database_password", "Password:");
    ed_results_database_password->setEchoMode(QLineEdit::Password);
    // Tests the entries as typed, before OK. The button is disabled during the test, and comes
    // back with the answer or when the dialog is hidden.
    Button14 = button(results, "Button14", "Test Connection");
    connect(Button14, &QPushButton::clicked, this, &Tform_settings::Button14Click);
}

void Tform_settings::build_ivrel_page(QWidget *sheet)
{
    auto *ivrel = group(sheet, "GroupBox12", "Ivrel Mode", 0, 0);
    check(ivrel, "cb_ivrel", "Active");
    cb_ivrel_type = combo(ivrel, "cb_ivrel_type", "Device Type", {"Maralto vq-TD Screwdriver", "QD-L "});
    cb_ivrel_wait = combo(ivrel, "cb_ivrel_wait", "Max. Wait Time:");
    rg_ivrel_connection = radio(ivrel, "rg_ivrel_connection", "Connection", {"USB", "Ethernet"});
    connect(rg_ivrel_connection, &RadioGroup::item_clicked, this, [this] { rg_ivrel_connectionClick(); });
    // The group has its layout only because controls were placed in it above; this line cannot
    // move to the top of the method.
    auto *grid = qobject_cast<QGridLayout *>(ivrel->layout());
    // Read once, after the controls above are in place, so it is the first free row: with rows 0
    // to 3 taken, the USB group gets row 4 and the Ethernet group row 5.
    const int row = grid->rowCount();
    gb_ivrel_usb = group(ivrel, "gb_ivrel_usb", "USB Settings", row, 0, 1, 3);
    cb_ivrel_port = combo(gb_ivrel_usb, "cb_ivrel_port", "Connection:");
    gb_ivrel_ethernet = group(ivrel, "gb_ivrel_ethernet", "Ethernet Settings", row + 1, 0, 1, 3);
    // bad_entry_in passes over a disabled number entry. A Qt widget also counts as disabled when
    // its group is, so greying out the whole Ethernet group is enough to keep this entry from
    // blocking OK.
    ed_ivrel_in_port = edit(gb_ivrel_ethernet, "ed_ivrel_in_port", "Connection:");
}
