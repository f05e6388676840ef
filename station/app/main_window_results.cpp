/*
 * Builds the results page and keeps its grid, the result count and the long-term file in step with
 * results.table. A change goes to the table first, and the model is told afterwards by
 * row_appended, row_changed or reset. A new result passes through in two steps: result_arriving
 * fills the inputs of result_handler from the window, then result_recorded shows the row and
 * starts the exports, with last_row_followed_ carrying the selection state between them.
 * build_results_controls comes before recording, restoring and the selection commands, which need
 * the grid and model it creates.
 */
#include "app/main_window.h"
#include "app/named_button.h"
#include "core/peripherals/station_peripherals.h"
#include "core/ui/part_data_controls.h"
#include "core/ui/message_box.h"

#include "core/texts/message_texts.h"
#include "core/ui/results_grid_delegate.h"
#include "core/ui/results_grid_model.h"
#include "core/link/param_tables.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace {

// Widths in pixels of the grid's columns as laid out; the settings'
// `col_widths` start from these.
constexpr std::array<int, results_column_count> default_column_widths{
    58,  89,  77,  114, 103, 101, 57,  149, 56,  85,  105, 105, 105, 105, 105, 105,
    125, 85,  85,  90,  87,  123, 119, 116, 125, 116, 142, 105, 116, 116, 116, 116,
    116, 116, 116, 116, 116, 116, 116, 116, 116, 116, 116, 116, 116, 116};

// The text of a part-data edit or a label; empty when the window has none.
template <typename Control> QString text_of(const Control *control) { return control ? control->text() : QString(); }

// A text that does not decode to a stamp is dropped, so the list can be shorter than the input;
// the order is kept.
QList<double> stamps_of(const QStringList &stamp_texts)
{
    QList<double> stamps;
    for (const QString &text : stamp_texts) {
        if (const auto stamp = get_double_datetime_from_hex(text))
            stamps << *stamp;
    }
    return stamps;
}

const QString grid_full_text = QStringLiteral(
    "The results grid is full (%1 results): further results are not shown. Export and clear the results to "
    "record more.");

} // namespace

void TForm1::build_results_controls()
{
    // Filled before the page is tested, so the widths are there even for a window without a
    // results page. A column missing from the default list would get width 0.
    for (size_t c = 0; c < default_column_widths.size(); ++c)
        col_widths[c] = default_column_widths[c];

    QWidget *page = ui.TabSheet2;
    if (!page)
        return;
    auto *layout = qobject_cast<QBoxLayout *>(page->layout());
    if (!layout)
        layout = new QVBoxLayout(page);
    // No side margins: at the window's least width the grid shows every
    // column up to the result code whole.
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(0, margins.top(), 0, margins.bottom());
    // The grid takes the page's free height: spacers left by the part-data
    // controls below it go.
    for (int i = layout->count() - 1; i >= 0; --i) {
        // Counting down keeps the indexes still to be visited valid. takeAt gives the item to the
        // caller, who has to delete it.
        if (layout->itemAt(i)->spacerItem())
            delete layout->takeAt(i);
    }

    auto *buttons = new QHBoxLayout;
    ui.results_button_row = buttons;
    ui.btnresultsplay = add_named_button(page, buttons, "btnresultsplay", "Start Recording Results");
    ui.btnresultsstop = add_named_button(page, buttons, "btnresultsstop", "Stop Recording Results");
    ui.btnclear = add_named_button(page, buttons, "btnclear", "Clear All Results");
    buttons->addStretch(1);
    // The button "Invalidate Last Result" is one of the main page's value
    // items; a window built without them gets it here.
    ui.Button2 = value_items ? value_items->invalidate_last_button() : nullptr;
    if (!ui.Button2)
        ui.Button2 = add_named_button(page, buttons, "Button2", "Invalidate Last Result");

    StringGrid_results = new QTableView(page);
    StringGrid_results->setObjectName(QStringLiteral("StringGrid_results"));
    // The grid is the parent of model and delegate and deletes them with itself. The model is told
    // of changes without being given cell data, so the table must be up to date before each such
    // call.
    results_model = new ResultsGridModel(results.table, StringGrid_results);
    StringGrid_results->setModel(results_model);
    StringGrid_results->setItemDelegate(new ResultsGridDelegate(StringGrid_results));
    StringGrid_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid_results->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StringGrid_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_results->verticalHeader()->setVisible(false);
    StringGrid_results->verticalHeader()->setDefaultSectionSize(20);
    StringGrid_results->setContextMenuPolicy(Qt::CustomContextMenu);
    StringGrid_results->setColumnHidden(DATECOL, true);
    StringGrid_results->setColumnHidden(VALIDCOL, true);

    auto *popup = new QMenu(StringGrid_results);
    popup->setObjectName(QStringLiteral("PopupMenuResults"));
    QAction *delete_selection = popup->addAction(QStringLiteral("Delete selection"));
    delete_selection->setObjectName(QStringLiteral("Deleteselection1"));
    ui.Deleteselection1 = delete_selection;
    QAction *invalidate_selection = popup->addAction(QStringLiteral("Invalidate selection"));
    invalidate_selection->setObjectName(QStringLiteral("Invalidateselection1"));
    ui.Invalidateselection1 = invalidate_selection;
    connect(delete_selection, &QAction::triggered, this, &TForm1::Deleteselection1Click);
    connect(invalidate_selection, &QAction::triggered, this, &TForm1::Invalidateselection1Click);
    // The entries are enabled anew at each opening, so a changed setting counts at once. The
    // position is relative to the viewport, not to the whole grid, and is mapped from there.
    connect(StringGrid_results, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &at) {
        apply_results_menu_settings();
        popup->popup(StringGrid_results->viewport()->mapToGlobal(at));
    });

    // Positions 0 and 1 put the buttons and the grid above whatever the page already holds; the
    // stretch of 1 gives the grid the spare height.
    layout->insertLayout(0, buttons);
    layout->insertWidget(1, StringGrid_results, 1);

    connect(ui.btnresultsplay, &QPushButton::clicked, this, &TForm1::btnresultsplayClick);
    ui.btnresultsstop->setEnabled(false);
    connect(ui.btnresultsstop, &QPushButton::clicked, this, &TForm1::btnresultsstopClick);
    connect(ui.btnclear, &QPushButton::clicked, this, &TForm1::btnclearClick);
    connect(ui.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    for (QLineEdit *edit : {ui.ed_result_partno(), ui.ed_result_comment()}) {
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, &TForm1::ed_result_partnoChange);
    }
    // No textChanged has reached the slot for texts already in the edits, so the caption and the
    // label get their first state here.
    ed_result_partnoChange();

    // The station records each result; the page paints it and runs the
    // exports that follow it.
    connect(&result_handler, &ResultHandler::result_arriving, this, &TForm1::result_arriving);
    connect(&result_handler, &ResultHandler::result_recorded, this, &TForm1::result_recorded);
    connect(&result_handler, &ResultHandler::result_file_failed, this, [this](const QString &path) {
        open_message_box(this, Messages[5] + "\n" + path, "result_file_message");
    });
    connect(&result_handler, &ResultHandler::long_term_store_failed, this,
            &TForm1::show_status_note); // the result is on the grid; it does not come back with its code
    // Data-exchange command A003: the grid and the long-term file of the
    // current scan code, whether or not long-term mode is on.
    clear_results_and_long_term_file = [this] {
        // Clearing leaves cpk_scan_code alone, so the deletion that follows still finds the file
        // of the current code.
        clear_results();
        delete_result_file();
    };
    // Comes after the popup menu is built, because it ends by setting the state of the menu's two
    // actions.
    set_stringgrid_header();
}

// Does nothing before the grid exists, which lets clear_results run without a results page.
void TForm1::set_stringgrid_header()
{
    if (!StringGrid_results)
        return;
    // Header texts come from Messages 300 + column through the model.
    results_model->set_header_colors(cellcolor, cellfontcolor);
    // A new style sheet re-polishes the header even when it is the same text,
    // and the header is set again at every language load and grid clear.
    const QString header_sheet = QStringLiteral("QHeaderView::section { background-color: %1; color: %2; }")
                                     .arg(cellcolor.name(), cellfontcolor.name());
    if (StringGrid_results->horizontalHeader()->styleSheet() != header_sheet)
        StringGrid_results->horizontalHeader()->setStyleSheet(header_sheet);
    // The designed widths are minimums: a header text wider in this
    // platform's font widens its column.
    // Styles draw header texts bold: measured in both, the wider counts.
    QFont bold = StringGrid_results->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics header_font(StringGrid_results->horizontalHeader()->font());
    const QFontMetrics bold_header_font(bold);
    for (int c = 0; c < DATECOL; ++c) {
        const bool visible = settings.results_visible[size_t(c)];
        StringGrid_results->setColumnHidden(c, !visible);
        if (visible) {
            const QString header = results_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const int text_width =
                std::max(header_font.horizontalAdvance(header), bold_header_font.horizontalAdvance(header));
            // Column 0 starts at 58 pixels: a header 40 wide needs 48 and leaves it at 58, one 60
            // wide makes it 68. A width dragged by hand is replaced here, also on a clear.
            StringGrid_results->setColumnWidth(c, std::max(col_widths[size_t(c)], text_width + 8));
        }
    }
    // Set after the loop, so that no entry of results_visible can bring these two columns back.
    StringGrid_results->setColumnHidden(DATECOL, true);
    StringGrid_results->setColumnHidden(VALIDCOL, true);
    apply_results_menu_settings();
}

void TForm1::apply_results_menu_settings()
{
    ui.Deleteselection1->setEnabled(settings.enable_delete > 0);
    ui.Invalidateselection1->setEnabled(settings.enable_invalidate > 0);
}

// Collects the window's present units, scale and external channel for turning a result frame into
// a row. It is not const, because it may first have to update the torque range.
ResultContext TForm1::result_context()
{
    // The range from calibration parameters 5 and 6 decides the decimals; a
    // result may come before the first status record has set it.
    update_torque_range();
    ResultContext ctx;
    // A pointer to the window's own scale, not a copy: the context must not outlive the window and
    // sees later changes of the scale.
    ctx.scale = &torque_scale;
    ctx.unit_type = unit_type;
    ctx.angle_unit_string = angle_unit_string;
    // A parameter 4 without a value counts as 0.
    ctx.angle_parameter_value = implemented_value(calib_params, 4).value_or(0);
    ctx.external_angle = settings.external_angle;
    ctx.external_angle_value = external_angle_value;
    ctx.ext_tf = QString(QChar(live.ext.kind));
    ctx.ext_unit_factor = live.ext.unit_factor;
    ctx.ext_unit_string = live.ext.unit_string;
    ctx.ext_digits = live.ext.digits;
    ctx.scan_code_label = text_of(ui.xlb_scancode);
    return ctx;
}

// The four texts are taken by position, so the order of ui.part_data_edits matters. A missing edit
// gives an empty text.
PartData TForm1::part_data() const
{
    const auto &edits = ui.part_data_edits;
    return {text_of(edits[0]), text_of(edits[1]), text_of(edits[2]), text_of(edits[3])};
}

// Runs directly inside the handler's signal, so the inputs are complete before the handler goes
// on. A queued connection would leave it with those of the result before.
void TForm1::result_arriving(double stamp)
{
    manual_date = stamp;
    result_date = stamp;
    // A selection the operator made elsewhere stays where it is (see
    // show_appended_row); asked before the new row is there.
    last_row_followed_ = [this] {
        if (!StringGrid_results)
            return true;
        const QItemSelection selection = StringGrid_results->selectionModel()->selection();
        const int last = results.table.row_count() - 1;
        // With five rows `last` is 4: no selection, or one of rows 3 to 4, gives true, while row 1
        // alone gives false. One range that covers the last row is enough.
        return selection.isEmpty() || std::any_of(selection.begin(), selection.end(), [last](const auto &range) {
                   return range.top() <= last && last <= range.bottom();
               });
    }();
    ResultHandler::Inputs &in = result_handler.inputs;
    in.context = result_context();
    in.part = part_data();
    // This is the label's text, which ed_result_partnoChange takes from the part number; the
    // long-term file goes by cpk_scan_code instead.
    in.scan_code = text_of(ui.xlb_scancode);
    in.serial = text_of(ui.xlb_serial);
    in.unit_string = unit_string;
    in.comment = text_of(ui.ed_result_comment());
    in.long_term_code = cpk_scan_code;
}

// The row is shown first and the exports follow, with the cycle export last because it may empty
// the table.
void TForm1::result_recorded(const ResultRecorder::Outcome &out)
{
    if (out.row_added)
        show_appended_row(last_row_followed_);
    if (out.grid_full)
        refuse_result_grid_full();
    if (settings.auto_export_graph)
        export_graph_after_result();
    // With export_cycles at 50 the export runs at the 50th result, and the table is cleared if it
    // succeeds. If it fails the rows stay and the 51st result tries again, which is why the test
    // is >=. A value of 0 turns the cycle off.
    if (settings.export_cycles > 0 && result_count() >= settings.export_cycles && export_results_cycle())
        clear_results();
}

void TForm1::show_result_count()
{
    // The number-of-results value item of the main window and of the values
    // window.
    const QString count = QString::number(result_count());
    // Several labels can show this one value. A QPointer turns null when its label is deleted,
    // hence the test.
    for (const QPointer<QLabel> &label : status_labels_.values(QStringLiteral("xlb_num_of_results")))
        if (label)
            label->setText(count);
    values_window_text(QStringLiteral("xlb_num_of_results"), count);
}

void TForm1::show_appended_row(bool follow_new_row)
{
    // The model has to know the row before an index to it can be made below.
    results_model->row_appended();
    show_result_count();
    // The next result needs its own scans, so forced_scans starts over.
    scanned_toolno = scanned_toolname = scanned_batch = scanned_comment = false;
    // A selection the operator made elsewhere stays where it is; only a grid
    // that follows its last row moves on to the new one.
    if (!follow_new_row)
        return;
    const QModelIndex last = results_model->index(results.table.row_count() - 1, 0);
    // Selecting the new row is also what makes result_arriving find the grid following its last
    // row next time.
    StringGrid_results->selectionModel()->setCurrentIndex(
        last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    StringGrid_results->scrollTo(last);
}

// While grid_full_box_ is set, further refused results open no second box.
void TForm1::refuse_result_grid_full()
{
    if (!grid_full_box_)
        grid_full_box_ = open_message_box(this, grid_full_text.arg(ResultsTable::max_rows), "results_grid_full");
}

// Empties the table and the grid but not the long-term file; callers that want that gone call
// delete_result_file as well. The model may not exist yet.
void TForm1::clear_results()
{
    results.table.clear_results();
    if (results_model)
        results_model->reset();
    set_stringgrid_header();
    show_result_count();
    scanned_toolno = scanned_toolname = scanned_batch = scanned_comment = false;
}

// Adds the stored results of cpk_scan_code to the table without clearing it first. When nothing is
// stored, the grid and its selection stay as they are.
void TForm1::restore_result_datasets()
{
    const std::vector<LongTermResultFile::StoredResult> stored =
        long_term_file.restore_result_datasets(cpk_scan_code);
    if (stored.empty())
        return;
    // Recording counts as on during the loop, whatever the operator chose, and is put back after
    // it. A return added in between would leave it on.
    const bool was_on = results_on;
    results_on = true;
    // One context and one set of part data serve all the restored rows; the frame, the validity
    // and the time come from the file.
    const ResultContext ctx = result_context();
    const PartData part = part_data();
    bool full = false;
    for (const auto &r : stored) {
        manual_date = r.date_time;
        const auto out =
            results.parse_result_dataset(r.frame, r.valid, manual_date, ctx, part, ResultRecorder::Source::restored);
        // The rows restored so far stay, and the message waits until the grid shows them.
        if (out.grid_full) {
            full = true;
            break;
        }
    }
    results_on = was_on;
    // One reset covers all the added rows. It also drops the selection, so the last row is
    // selected after it.
    results_model->reset();
    show_result_count();
    if (full)
        refuse_result_grid_full();
    const QModelIndex last = results_model->index(results.table.row_count() - 1, 0);
    StringGrid_results->selectionModel()->setCurrentIndex(
        last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    StringGrid_results->scrollTo(last);
    scanned_toolno = scanned_toolname = scanned_batch = scanned_comment = false;
}

bool TForm1::delete_result_file() { return long_term_file.delete_result_file(cpk_scan_code); }

void TForm1::btnresultsplayClick()
{
    result_handler.set_recording(true);
    ui.btnresultsplay->setEnabled(false);
    ui.btnresultsstop->setEnabled(true);
}

void TForm1::btnresultsstopClick()
{
    result_handler.set_recording(false);
    ui.btnresultsplay->setEnabled(true);
    ui.btnresultsstop->setEnabled(false);
}

// A no to the first question changes nothing. The second is asked in long-term mode alone, and a
// no there keeps the file although the grid is already empty.
void TForm1::btnclearClick()
{
    if (!ask_yes_no(this, Messages[7], "clear_results_question"))
        return;
    clear_results();
    if (settings.use_cpk && ask_yes_no(this, Messages[24], "delete_long_term_question"))
        delete_result_file();
}

// Ranges 2 to 4 and 7 to 7 give 2, 3, 4, 7. The order is that of the ranges, which need not be
// ascending.
QList<int> TForm1::selected_result_rows() const
{
    QList<int> rows;
    for (const QItemSelectionRange &range : StringGrid_results->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows << r;
    }
    return rows;
}

void TForm1::Deleteselection1Click()
{
    if (!results.table.holds_results())
        return;
    // The row numbers are read before the deletion, as they no longer fit the table after it.
    const QList<int> selected = selected_result_rows();
    const QStringList removed = results.table.delete_row_set({selected.begin(), selected.end()});
    if (removed.isEmpty())
        return;
    // The removed rows can no longer be looked up in the table, so the stamp texts that
    // delete_row_set returns tell the file which results to drop.
    if (settings.use_cpk)
        long_term_file.delete_result_datasets(cpk_scan_code, stamps_of(removed));
    StringGrid_results->selectionModel()->clear();
    results_model->reset();
    show_result_count();
}

void TForm1::Invalidateselection1Click()
{
    if (!results.table.holds_results())
        return;
    const QList<int> selected = selected_result_rows();
    const QStringList flagged = results.table.invalidate_row_set({selected.begin(), selected.end()});
    if (flagged.isEmpty())
        return;
    if (settings.use_cpk)
        long_term_file.invalidate_result_datasets(cpk_scan_code, stamps_of(flagged));
    // Invalidated rows keep their place, so repainting them is enough and the selection survives,
    // unlike the reset after a deletion.
    for (int r : selected)
        results_row_changed(r);
}

// Selects the last row and then takes the path of the menu command, so the long-term file is
// updated in the same way. The operator's own selection is replaced.
void TForm1::Button2Click()
{
    if (!results.table.holds_results())
        return;
    const QModelIndex last = results_model->index(results.table.row_count() - 1, 0);
    StringGrid_results->selectionModel()->setCurrentIndex(
        last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Invalidateselection1Click();
}

// Either text is enough to show the caption: with no part number and the comment "A" it is
// visible, while the scan code label stays empty.
void TForm1::ed_result_partnoChange()
{
    const QString partno = text_of(ui.ed_result_partno());
    const bool empty = partno.isEmpty() && text_of(ui.ed_result_comment()).isEmpty();
    if (QLabel *caption = ui.xlb_result_comment)
        caption->setVisible(!empty);
    // The automatic graph save names its files after it too.
    station_.scan_code_label = empty ? QString() : partno;
    if (QLabel *scan_label = ui.xlb_scancode)
        scan_label->setText(station_.scan_code_label);
}

// Also receives row numbers from the tool controller's signal, so a row outside the table, or a
// call before the model exists, is ignored.
void TForm1::results_row_changed(int row)
{
    if (results_model && row >= 0 && row < results.table.row_count())
        results_model->row_changed(row);
}
