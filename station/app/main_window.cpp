#include "app/main_window.h"
#include "app/named_button.h"
#include "core/peripherals/keyboard_output.h"
#include "core/peripherals/station_peripherals.h"
#include "core/ui/tab_layout_guard.h"
#include "core/peripherals/scan_queue.h"

#include "core/platform/command_line.h"
#include "core/texts/message_texts.h"
#include "core/ui/message_box.h"
#include "core/ui/graph_view.h"
#include "core/program_version.h"
#include "core/platform/window_messages.h"
#include "parameters/ui/link_state_panel.h"
#include "parameters/ui/picture_box.h"
#include "parameters/firmware_update.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

TForm1 *Form1 = nullptr;

namespace {
constexpr std::array<int, 6> status_panel_widths{200, 200, 50, 20, 250, 50};

QAction *add_menu_item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent), station_(settings), peripherals(station_.peripherals()),
      parameter_file_limit(peripherals.parameter_file_limit), angle_encoder(peripherals.angle_encoder),
      ivrel_framer(peripherals.ivrel_framer), ivrel_pairing(station_.result_handler.recorder.tool_controller),
      foot_switch(peripherals.foot_switch), joystick(peripherals.joystick)
{
    setObjectName("Form1");
    build_controls();
    connect_station_ticks();
    connect_station_connect();
    setup_link();
    setup_peripherals();
    connect_station_parts();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::build_controls()
{
    auto *file = menuBar()->addMenu("File");
    file->setObjectName("File1");
    ui.Settings1 = add_menu_item(file, "Settings1", "Settings");
    connect(add_menu_item(file, "Exit1", "Exit"), &QAction::triggered, this, &QWidget::close);
    auto *view = menuBar()->addMenu("View");
    view->setObjectName("View1");
    ui.IOStatus1 = add_menu_item(view, "IOStatus1", "I/O Status");
    auto *extras = menuBar()->addMenu("Extras");
    extras->setObjectName("Extras1");
    ui.Extendedview1 = add_menu_item(extras, "Extendedview1", "Extended view");
    ui.CreateMasterLanguageFile1 = add_menu_item(extras, "CreateMasterLanguageFile1", "Create Master Language File");
    ui.CreateMasterLanguageFile1->setVisible(false);
    ui.Update1 = add_menu_item(extras, "Update1", "Sensor Firmware Update");
    ui.Update1->setEnabled(false);
    auto *help = menuBar()->addMenu("Help");
    help->setObjectName("Help1");
    ui.Manual1 = add_menu_item(help, "Manual1", "Manual");
    ui.Manual1->setShortcut(QKeySequence(Qt::Key_F1));
    ui.About1 = add_menu_item(help, "About1", "About Kestrix");

    auto *central = new QWidget(this);
    central->setObjectName("central");
    auto *layout = new QVBoxLayout(central);
    auto *panel7 = new QWidget(central);
    panel7->setObjectName("Panel7");
    ui.Panel7 = panel7;
    auto *panel7_layout = new QHBoxLayout(panel7);
    ui.BtnConnect = add_named_button(panel7, panel7_layout, "BtnConnect", "Connect");
    ui.BtnDisconnect = add_named_button(panel7, panel7_layout, "BtnDisconnect", "Disconnect");
    ui.btn_set = add_named_button(panel7, panel7_layout, "btn_set", "SET");
    panel7_layout->addStretch();
    layout->addWidget(panel7);

    auto *pages = new QTabWidget(central);
    pages->setObjectName("PageControl1");
    ui.PageControl1 = pages;
    const auto add_tab = [pages](const char *name, const char *caption) {
        auto *sheet = new QWidget(pages);
        sheet->setObjectName(QString::fromLatin1(name));
        pages->addTab(sheet, QString::fromLatin1(caption));
        return sheet;
    };
    ui.TabSheet1 = add_tab("TabSheet1", "Graph");
    ui.TabSheet2 = add_tab("TabSheet2", "Results");
    ui.TabSheet3 = add_tab("TabSheet3", "Parameters");
    ui.TabSheet4 = add_tab("TabSheet4", "Calibration");
    layout->addWidget(pages, 1);
    new TabLayoutGuard(pages);
    setCentralWidget(central);
    build_curve_controls();

    auto *bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    ui.StatusBar1 = bar;
    for (size_t i = 0; i < status_panels_.size(); ++i) {
        // Panel 3 paints the link state's colour itself.
        QLabel *panel = i == 3 ? new LinkStatePanel(bar) : new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        // The last panel takes the rest of the bar (its width is a minimum).
        const bool last = i + 1 == status_panels_.size();
        if (last)
            panel->setMinimumWidth(status_panel_widths[i]);
        else
            panel->setFixedWidth(status_panel_widths[i]);
        bar->addWidget(panel, last ? 1 : 0);
        status_panels_[i] = panel;
    }
    setStatusBar(bar);
    connect(ui.BtnConnect, &QPushButton::clicked, this, &TForm1::BtnConnectClick);
    connect(ui.BtnDisconnect, &QPushButton::clicked, this, &TForm1::BtnDisconnectClick);
    build_branding_controls();
    build_dialog_controls();
    setup_live_values();
    build_results_controls();
    build_command_controls();
    build_export_controls();
    setup_parameter_editor();
    resolve_status_labels();
    setMinimumSize(minimum_outer_width, minimum_client_height);
    resize(minimum_outer_width, 700);
}

void TForm1::resolve_status_labels()
{
    for (QLabel *label : findChildren<QLabel *>()) {
        const QString name = label->objectName();
        if (name.startsWith(QLatin1String("xlb_")) || name.startsWith(QLatin1String("xLabel")))
            status_labels_.insert(name, label);
    }
}

QLabel *TForm1::status_label(const char *name) const
{
    return status_labels_.value(QString::fromLatin1(name));
}

void TForm1::show_at_start()
{
    show();
    // Every control shown by the first show (the window itself, the value
    // boxes, the status bar) posted itself a repaint. Taken now, they join
    // the window's first paint; left in the queue they come after it and
    // paint most of the window a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!shown_once_) {
        shown_once_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    hide_manual_without_file();
    curves_form_show();
    load_custom_logo();
    set_color(DEFAULT_VENDOR);
    Messages.assign_defaults();
    restore_ini_values();
    open_results_database();
    if (has_autoconnect_switch(QCoreApplication::arguments().mid(1)))
        settings.auto_connect = 1;
    set_caption();
    timer_running = timer1_running = timer2_running = false;
    station_.heartbeat().start();
    loadlanguage(settings.program_language);
    recorder.graph_on = false;
    unit_type = unit_type_torque;
    SelectUnit(0);
    clear_results();
    btngraphtimeClick();
    BtnDisconnectClick();
    show_first_page();
    // The title in the loaded language.
    Chart1->set_title(Messages[80]);
    QCoreApplication::postEvent(this, new WindowMessageEvent(WM_AFTER_SHOW));
    init_done = true;
    show_value_items();
    show_unit_items();
}

void TForm1::hide_manual_without_file()
{
    const bool manual_present =
        !QDir(program_folder).entryList({QStringLiteral("manual_*.pdf")}, QDir::Files).isEmpty();
    ui.Manual1->setVisible(manual_present);
}

void TForm1::load_custom_logo()
{
    // A customer's logo beside the program; an edition's own second logo
    // replaces it (set_color).
    const QPixmap logo(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("custom_logo.bmp")));
    PictureBox *image2 = ui.Image2;
    if (logo.isNull() || !image2)
        return;
    image2->setPixmap(logo);
    image2->setFixedWidth(logo.width());
    image2->setVisible(true);
}

void TForm1::set_caption()
{
    setWindowTitle(prg_name + " " + advanced_string + " " + PRG_VERSION + WORD_SIZE_TEXT);
}

bool TForm1::event(QEvent *e)
{
    switch (window_message_of(e)) {
    case WM_AFTER_SHOW:
        OnAfterShow();
        return true;
    case WM_SETMAX:
        Maximize();
        return true;
    case WM_EXPORT:
        OnExportReceive();
        return true;
    default:
        return QMainWindow::event(e);
    }
}

void TForm1::OnFireTimer() { station_.tick(); }

void TForm1::connect_station_ticks()
{
    // The window's part of each step, in the tick's order: the status notes
    // after each split, the forced scans and the link state after the poll,
    // the curves' timer work before the transmitter sends, the link state
    // after it.
    connect(&station_, &Station::input_split, this, &TForm1::show_split_notes);
    connect(&station_, &Station::polled, this, [this] {
        forced_scans();
        show_link_state();
    });
    connect(&station_, &Station::transmitted, this, &TForm1::show_link_state);
    connect(&station_, &Station::link_lost, this, &TForm1::on_link_lost);
}

void TForm1::FormResize()
{
    // The layouts keep every control's distance to the right and bottom
    // edges; only the window's minimum needs enforcing here.
    if (height() < minimum_client_height || width() < minimum_outer_width)
        resize(std::max(width(), minimum_outer_width), std::max(height(), minimum_client_height));
}

void TForm1::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TForm1::OnAfterShow()
{
    if (settings.auto_connect > 0)
        BtnConnectClick();
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // While an update runs, vqboot programs the flash or the saved
    // parameters go back into the sensor: ending either leaves a sensor
    // without firmware or without its calibration, and the settings hold
    // the update's temporary values. The operator is asked to wait; a stop
    // request closes the station once the update has ended.
    if (firmware_update_ && firmware_update_->running()) {
        e->ignore();
        if (quiet_close)
            close_after_update_ = true;
        else
            open_message_box(this, Messages[28], "update_running_message");
        return;
    }
    // A connect in any of its steps ends at once (transports closed, no
    // failure told); then the close disconnects and stores the settings. A
    // settings dialog asked for during the connect is not opened on a
    // closing station.
    settings_pending_ = false;
    station_.abort_connect();
    FormClose();
    e->accept();
}

void TForm1::run_requests_held_by_connect()
{
    if (std::exchange(settings_pending_, false) && !closed_)
        btn_setClick();
}

void TForm1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    init_done = false;
    emit closing();
    if (Chart1)
        Chart1->window_closing();
    // A parameter load or the offset ends first, so that the disconnect and
    // the settings store below happen once, after it.
    station_.abort_actions();
    BtnDisconnectClick();
    store_ini_values();
    ++settings_stores_;
    if (quit_after_close)
        QCoreApplication::quit();
}

void TForm1::FormDestroy() { station_.heartbeat().stop(); }
