#include "app/main_window.h"
#include "parameters/firmware_update.h"

#include "parameters/ui/form_messagebox.h"
#include "parameters/ui/form_progress.h"
#include "app/station_windows.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QStandardPaths>

namespace {

// Keeps operator input away from the main window while an update runs; its
// controls keep their enabled state, which the station reads as its own
// (a disabled connect button means "connected"). The progress dialog and the
// message box are windows of their own and stay usable.
class MainWindowInputBlock : public QObject {
public:
    explicit MainWindowInputBlock(QWidget &window) : window_(window) {}

    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return belongs_to_window(receiver);
        default:
            return false;
        }
    }

private:
    bool belongs_to_window(const QObject *o) const
    {
        for (; o; o = o->parent())
            if (o == &window_)
                return true;
        return false;
    }

    QWidget &window_;
};

} // namespace

void TForm1::make_firmware_update()
{
    // Connected directly: each of the window's parts runs where the update
    // emits it, so the update reads the outcome of a command (the saved file,
    // the started load, the link going down) right after asking for it.
    firmware_update_input_block_ = std::make_unique<MainWindowInputBlock>(*this);
    firmware_update_ = std::make_unique<FirmwareUpdate>(station_, settings, usb_listing);
    FirmwareUpdate *update = firmware_update_.get();
    QObject *block = firmware_update_input_block_.get();
    connect(update, &FirmwareUpdate::main_window_enabled, this, [block](bool enabled) {
        if (enabled)
            qApp->removeEventFilter(block);
        else
            qApp->installEventFilter(block);
    });
    connect(update, &FirmwareUpdate::error_autoclear, this, [this](bool on) { auto_errorclear = on; });
    connect(update, &FirmwareUpdate::graph_recording_stop_requested, this, &TForm1::BtnStopClick);
    connect(update, &FirmwareUpdate::disconnect_requested, this, &TForm1::BtnDisconnectClick);
    connect(update, &FirmwareUpdate::connect_requested, this, &TForm1::BtnConnectClick);
    connect(update, &FirmwareUpdate::parameters_save_requested, this,
            [this, update](const QString &file) { update->parameters_saved(save_params(file)); });
    connect(update, &FirmwareUpdate::parameters_restore_requested, this,
            [this](const QString &file) { read_params(file, true, false); });
    connect(update, &FirmwareUpdate::progress_shown, this, [](int position) {
        if (!form_progress)
            return;
        form_progress->Progressbar1->setRange(0, FirmwareUpdate::progress_maximum);
        form_progress->Progressbar1->setValue(position);
        form_progress->show();
    });
    connect(update, &FirmwareUpdate::progress_closed, this, [] {
        if (form_progress)
            form_progress->close();
    });
    connect(update, &FirmwareUpdate::message, this, [](const QString &text) {
        if (form_messagebox)
            form_messagebox->dialog(text);
    });
}

void TForm1::Update1Click()
{
    firmware_update_->start(
        {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), program_folder});
}
