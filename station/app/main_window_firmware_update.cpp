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

// The main window's commands as the firmware update asks for them.
class MainWindowUpdateStation final : public FirmwareUpdateStation {
public:
    explicit MainWindowUpdateStation(TForm1 &w) : w_(w), block_(w) {}

    HeldSettings held_settings() const override
    {
        return {w_.settings.auto_graph, w_.settings.auto_results, w_.settings.connect_usb_serial};
    }
    void set_held_settings(const HeldSettings &s) override
    {
        w_.settings.auto_graph = s.auto_graph;
        w_.settings.auto_results = s.auto_results;
        w_.settings.connect_usb_serial = s.connect_usb_serial;
    }
    void set_error_autoclear(bool on) override { w_.auto_errorclear = on; }
    void set_main_window_enabled(bool enabled) override
    {
        if (enabled)
            qApp->removeEventFilter(&block_);
        else
            qApp->installEventFilter(&block_);
    }
    void stop_graph_recording() override { w_.BtnStopClick(); }

    bool sensor_connected() const override { return w_.sensor_connected(); }
    QString sensor_serial() const override { return w_.link.serial_number; }
    QString sensor_firmware_version() const override { return w_.link.firmware.firmware_version; }
    int usb_sensor_count() override
    {
        w_.usb_listing.enumerate_usb_devices();
        return w_.usb_listing.usb_count;
    }
    bool economy_version() const override { return w_.link.firmware.economy_version; }
    bool highspeed_version() const override { return w_.link.firmware.highspeed_version; }

    QString documents_folder() const override
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    QString program_folder() const override { return w_.program_folder; }

    bool save_params(const QString &file) override { return w_.save_params(file); }
    void disconnect_sensor() override { w_.BtnDisconnectClick(); }
    void connect_sensor() override { w_.BtnConnectClick(); }
    bool connect_sequence_running() const override { return w_.link.sequence_running(); }
    bool start_read_params(const QString &file) override { return w_.read_params(file, true, false); }
    ParamsRead params_read() const override
    {
        if (w_.station().param_load_running())
            return ParamsRead::Running;
        return w_.station().last_param_load_end() == Station::ActionEnd::Done ? ParamsRead::Done : ParamsRead::Failed;
    }
    void request_stores() override
    {
        w_.link.calib_param_save_request = true;
        w_.link.param_save_request = true;
        w_.link.calib_param_save_request_processed = false;
        w_.link.param_save_request_processed = false;
    }
    bool stores_pending() const override { return w_.link.param_save_request || w_.link.calib_param_save_request; }

    void show_progress(int position) override
    {
        if (!form_progress)
            return;
        form_progress->Progressbar1->setRange(0, FirmwareUpdate::progress_maximum);
        form_progress->Progressbar1->setValue(position);
        form_progress->show();
    }
    void close_progress() override
    {
        if (form_progress)
            form_progress->close();
    }
    void show_message(const QString &text) override
    {
        if (form_messagebox)
            form_messagebox->dialog(text);
    }

private:
    TForm1 &w_;
    MainWindowInputBlock block_;
};

} // namespace

std::unique_ptr<FirmwareUpdateStation> TForm1::make_firmware_update_station()
{
    return std::make_unique<MainWindowUpdateStation>(*this);
}
