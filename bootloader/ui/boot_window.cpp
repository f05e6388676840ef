/*
 * Shows a programming run and turns the operator's or command line's wishes into calls on it. The
 * first show applies the command line to the run, starts the ticker and posts an event to the
 * window; in automatic or pre-filled mode that event presses Program. Program picks a file and
 * starts the run, whose signals then update the status, progress, version and log. The run's end
 * sets the exit code, frees the Program button and may close the window. Closing by any route ends
 * in closeEvent, which cancels a running run and stops the ticker.
 */
#include "ui/boot_window.h"

#include "core/boot_messages.h"
#include "core/boot_ticker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

namespace {

// The size is in pixels, not points, so the text stays in proportion to the fixed pixel geometry
// of the controls whatever the screen's DPI.
QFont tahoma(int pixel_size)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixel_size);
    return f;
}

// Unchanged falls through to lime only to give every value a result; show_status tests for it
// first and does not ask for its colour.
QColor colour_of(StatusColour colour)
{
    switch (colour) {
    case StatusColour::Yellow:
        return QColor(0xFF, 0xFF, 0x00);
    case StatusColour::Red:
        return QColor(0xFF, 0x00, 0x00);
    case StatusColour::Lime:
    case StatusColour::Unchanged:
        break;
    }
    return QColor(0x00, 0xFF, 0x00);
}

// A label or panel does not paint its own Window colour by default, so without the auto-fill flag
// the new palette would have no visible effect.
void set_background(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// The callers (the station's launcher, a terminal) see what the window says.
void tell_caller(const QString &text) { std::fprintf(stderr, "vqboot: %s\n", qPrintable(text)); }

// Runs the modal file dialog and returns one existing file, or an empty string when it was
// dismissed; Button1Click reads empty as "cancelled".
QString choose_with_dialog(QWidget *parent, const QString &preset)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FileOpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Maralto software file (*.vq1)"),
                           QStringLiteral("Maralto software file V2 (*.vq2)")});
    // The first filter is active by default and would hide a preset .vq2 file, so the filter is
    // switched before the file is selected. "A.VQ2" matches too.
    if (preset.endsWith(QLatin1String(".vq2"), Qt::CaseInsensitive))
        dialog.selectNameFilter(QStringLiteral("Maralto software file V2 (*.vq2)"));
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Blocks until the operator dismisses the box, so Button1Click frees the Program button only after
// that.
void show_error_box(QWidget *parent, const QString &message)
{
    QMessageBox::critical(parent, QStringLiteral("vqboot"), message);
}

} // namespace

// Copies the command line but holds the run by reference, so the run must outlive the window. The
// controls are built before the connections because ProgressBar1 and label_version are receivers,
// and connect() makes no connection to a null one.
BootWindow::BootWindow(const BootCommandLine &command_line, ProgrammingRun &run, QWidget *parent)
    : QWidget(parent), command_line_(command_line), run_(run), choose_file_(choose_with_dialog),
      error_box_(show_error_box)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Bootloader V4.31"));
    setFont(tahoma(11));
    build_controls();

    // A caller that asked for an update and never saw one completed must not
    // read success; a missing page file is the likely reason.
    if (command_line_.named_file_missing)
        exit_code_ = BootExitCode::PageFileRefused;
    else if (command_line_.update_requested)
        exit_code_ = BootExitCode::Cancelled;

    // The window owns the ticker as its parent; it does not tick until FormShow starts it.
    ticker_ = new BootTicker(&run_, run_.tick_interval_ms(), this);
    connect(&run_, &ProgrammingRun::tick_interval_changed, ticker_, &BootTicker::set_interval);
    connect(&run_, &ProgrammingRun::status_changed, this, &BootWindow::show_status);
    connect(&run_, &ProgrammingRun::progress_changed, ProgressBar1, &QProgressBar::setValue);
    connect(&run_, &ProgrammingRun::version_changed, label_version, &QLabel::setText);
    connect(&run_, &ProgrammingRun::log_line, this, &BootWindow::add_log_line);
    connect(&run_, &ProgrammingRun::finished, this, &BootWindow::run_finished);
}

BootWindow::~BootWindow()
{
    // FormDestroy: the tick stops; a run still going has been cancelled on close.
    ticker_->stop();
}

// Places every control at fixed pixels, without layouts. Positions are relative to the parent:
// ProgressBar1 at (12, 24) in GroupBox1, itself at (8, 87), appears at (20, 111) in the window.
// Each control has a parent, so Qt deletes them all with the window.
void BootWindow::build_controls()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 673, 73);
    set_background(Panel1, Qt::white);

    Label3 = new QLabel(QStringLiteral("Bootloader Version 4.31"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(12, 24, 373, 25);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(tahoma(16));

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(424, 24, 241, 49);
    Image1->setScaledContents(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Status"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 87, 673, 193);
    set_background(GroupBox1, Qt::white);

    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(12, 24, 653, 18);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 64, 653, 25);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(tahoma(16));
    set_background(Label1, colour_of(StatusColour::Lime));

    Label2 = new QLabel(QStringLiteral("Bootloader Version:"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The designed size is a minimum: this platform's fonts may need more
    // room, up to where the version text starts.
    Label2->setGeometry(12, 112, std::clamp(Label2->sizeHint().width(), 94, 130),
                        std::max(13, Label2->sizeHint().height()));

    label_version = new QLabel(GroupBox1);
    label_version->setObjectName(QStringLiteral("label_version"));
    // Label2 starts at x 12 and is at most 130 wide, so it ends by 142 and stays clear of this
    // label at 144.
    label_version->setGeometry(144, 112, 89, std::max(13, label_version->sizeHint().height()));

    CheckBox1 = new QCheckBox(QStringLiteral("Through Controller"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(368, 308, 130, 17);
    // toggled also fires when code changes the box, which clicked would not; FormShow relies on
    // that to pass "through controller" on to the run.
    connect(CheckBox1, &QCheckBox::toggled, this, &BootWindow::CheckBox1Click);

    Button1 = new QPushButton(QStringLiteral("Program"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(504, 304, 75, 25);
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this, &BootWindow::Button1Click);

    Button2 = new QPushButton(QStringLiteral("Exit"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(606, 304, 75, 25);
    Button2->setShortcut(QKeySequence(Qt::Key_Escape));
    // Exit and Escape go through close(), so they get the same cancelling in closeEvent as the
    // title bar's close box.
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 353, 673, 249);
    Memo1->setReadOnly(true);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, GroupBox1);
    setTabOrder(GroupBox1, Panel1);
    setTabOrder(Panel1, CheckBox1);
    setTabOrder(CheckBox1, Memo1);
    resize(client_width, client_height);
}

// A window can be shown more than once, for instance after being hidden; the flag keeps the
// start-up steps to the first time.
void BootWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shown_once_) {
        shown_once_ = true;
        FormShow();
    }
}

void BootWindow::FormShow()
{
    Memo1->clear();
    Image1->clear(); // neutral: no logo
    debug_mode_ = command_line_.debug_mode;
    run_.set_modes(command_line_.autostart, command_line_.autoprogram);
    // An unchecked box sends no toggled signal, so the run is told "off" explicitly. This must
    // come before setChecked(true), whose signal switches passthrough on; the other way round, it
    // would be switched off again.
    run_.set_passthrough(false);
    if (command_line_.through_controller)
        CheckBox1->setChecked(true);
    // Memo1 starts at y 353, below the 340-pixel window, so the log pane needs the 617-pixel
    // height.
    setFixedSize(client_width, debug_mode_ ? client_height_with_log : client_height);
    Memo1->setVisible(debug_mode_);
    if (command_line_.named_file_missing)
        tell_caller(QStringLiteral("The page file named on the command line was not found; automatic mode off."));
    if (!command_line_.autostart)
        tell_caller(QStringLiteral("Manual mode"));
    else if (!command_line_.autoprogram)
        tell_caller(QStringLiteral("Pre-filled mode: ") + command_line_.autoprogram_filename);
    else
        tell_caller(QStringLiteral("Automatic mode: ") + command_line_.autoprogram_filename);
    // Posted, not called: the event is handled from the event loop after showEvent has returned,
    // so a modal file dialog does not open inside show().
    QCoreApplication::postEvent(this, new boot_messages::MessageEvent(boot_messages::WM_AFTER_SHOW));
    ticker_->start();
}

// Everything but the window's own message must reach QWidget::event, which dispatches to showEvent
// and closeEvent among others.
bool BootWindow::event(QEvent *event)
{
    if (event->type() == boot_messages::event_type(boot_messages::WM_AFTER_SHOW)) {
        OnAfterShow();
        return true;
    }
    return QWidget::event(event);
}

void BootWindow::OnAfterShow()
{
    if (command_line_.autostart || command_line_.autoprogram)
        Button1Click();
}

void BootWindow::CheckBox1Click(bool checked) { run_.set_passthrough(checked); }

// Starts a run, from a click or from OnAfterShow. Each path that does not start one must enable
// the button again; after a successful start it stays disabled until run_finished.
void BootWindow::Button1Click()
{
    // The disabled button stops clicks, but a direct call gets past it, so the run itself is
    // asked.
    if (run_.running())
        return;
    Memo1->clear();
    Button1->setEnabled(false);
    // With autostart alone the name pre-fills the dialog; with autoprogram as well it is used
    // without asking; with neither the dialog opens blank.
    QString file = command_line_.autostart ? command_line_.autoprogram_filename : QString();
    if (!command_line_.autoprogram) {
        file = choose_file_(this, file);
        if (file.isEmpty()) {
            show_status(QStringLiteral("Cancelled"), StatusColour::Red);
            ProgressBar1->setValue(0);
            // In manual mode nothing was asked of the program; a pre-filled
            // start was asked for an update and did not get one.
            if (command_line_.autostart)
                exit_code_ = BootExitCode::Cancelled;
            enable_program_button();
            return;
        }
    }
    // On refusal the run gives its reason, which goes to the caller first, because the error box
    // waits for the operator.
    if (!run_.start(file)) {
        exit_code_ = BootExitCode::PageFileRefused;
        tell_caller(run_.refusal_message());
        error_box_(this, run_.refusal_message());
        enable_program_button();
    }
}

// Unchanged keeps the background of the previous status; the text still goes to both the label and
// the caller.
void BootWindow::show_status(const QString &text, StatusColour colour)
{
    Label1->setText(text);
    if (colour != StatusColour::Unchanged)
        set_background(Label1, colour_of(colour));
    tell_caller(text);
}

void BootWindow::add_log_line(const QString &line, bool always)
{
    if (debug_mode_ || always)
        Memo1->appendPlainText(line);
}

// Replaces any earlier exit code, including the one preset in the constructor. It is stored before
// close(), since main reads it once the event loop has ended.
void BootWindow::run_finished(RunOutcome outcome, bool close_program)
{
    exit_code_ = exit_code_of(outcome);
    enable_program_button();
    if (close_program)
        close();
}

void BootWindow::enable_program_button()
{
    Button1->setEnabled(true);
    // A disabled widget cannot take the focus, so this has to follow setEnabled.
    Button1->setFocus();
}

void BootWindow::closeEvent(QCloseEvent *event)
{
    // Closing stops a wait or a run at once; the device stays in boot mode
    // and the caller reads "cancelled" (after a success, the wait for the
    // device to come back ends and the success stands).
    if (run_.running())
        run_.cancel();
    // The destructor stops the ticker too, which covers a window destroyed without having been
    // closed.
    ticker_->stop();
    event->accept();
}
