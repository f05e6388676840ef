#include "app/main_window.h"
#include "core/platform/any_case_file.h"
#include "parameters/firmware_update.h"
#include "core/ui/message_box.h"
#include "core/ui/tick_scope.h"

#include "core/settings/station_settings.h"
#include "exports/ui/form_values.h"
#include "parameters/ui/form_settings.h"
#include "app/station_windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QWheelEvent>

#include <utility>

namespace {

// Longest dropped file name kept.
constexpr int drop_name_limit = 4096;

QStringList local_files(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

void TForm1::build_command_controls()
{
    program_folder = QCoreApplication::applicationDirPath();
    setAcceptDrops(true);
    auto on = [this](QAction *action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(ui.Settings1, &TForm1::Settings1Click);
    on(ui.Extendedview1, &TForm1::Extendedview1Click);
    on(ui.CreateMasterLanguageFile1, &TForm1::CreateMasterLanguageFile1Click);
    on(ui.Update1, &TForm1::Update1Click);
    on(ui.Manual1, &TForm1::Manual1Click);
    connect(ui.btn_set, &QPushButton::clicked, this, &TForm1::btn_setClick);

    make_firmware_update();
    FirmwareUpdate *update = firmware_update_.get();
    // A stop request held back by the update closes the station after it,
    // with the settings the update gave back.
    connect(update, &FirmwareUpdate::finished, this, [this] {
        if (std::exchange(close_after_update_, false))
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

void TForm1::Settings1Click() { btn_setClick(); }

void TForm1::btn_setClick()
{
    if (station().connecting()) {
        settings_pending_ = true;
        return;
    }
    if (form_settings())
        exec_modal(*form_settings());
    // The dialog may have changed the password settings.
    check_password(password);
    status_panel(1)->setText(connection_target_text(settings));
    set_caption();
    show_value_items();
    show_unit_items();
    // The values window lays out the chosen items only when it opens.
    if (form_values && form_values->isVisible()) {
        form_values->close();
        lay_out_values_window();
        form_values->show();
    }
    apply_results_menu_settings();
}

void TForm1::Extendedview1Click()
{
    extended_view();
    // Only a connected USB sensor can be updated: its values are saved first
    // and its serial number tells whether the same sensor came back.
    ui.Update1->setEnabled(settings.connect_type == ConnectType::usb && supervisor > 1 && sensor_connected());
}

void TForm1::Manual1Click()
{
    // The settings dialog stores the language as its list shows it (upper
    // case) while the manuals are named as installed: the names are matched
    // in any case, as the file system the manuals were named for does.
    QString manual = file_in_folder_any_case(program_folder, QStringLiteral("Manual_") + settings.program_language +
                                                                 QStringLiteral(".pdf"));
    if (manual.isEmpty())
        manual = file_in_folder_any_case(program_folder, QStringLiteral("Manual_English.pdf"));
    if (manual.isEmpty())
        manual = QDir(program_folder).filePath(QStringLiteral("Manual_English.pdf"));
    if (!QFileInfo::exists(manual) || !QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        open_message_box(this, QStringLiteral("Cannot open the manual %1").arg(QDir::toNativeSeparators(manual)),
                  "manual_message");
}

void TForm1::OnExportReceive() { export_results_as_button(); }

void TForm1::AcceptDrop(const QStringList &files)
{
    if (files.isEmpty())
        return;
    dropfilename = files.first().left(drop_name_limit);
    const QString extension = QFileInfo(dropfilename).suffix().toUpper();
    if (extension == QLatin1String("KQG")) {
        BtnOpenClick(this); // takes the name from dropfilename
    } else if (extension == QLatin1String("KQP")) {
        // Loading waits for the poll to upload each value; without a sensor
        // it would wait for ever.
        if (!sensor_connected()) {
            open_message_box(this, QStringLiteral("A parameter file can be loaded only while a sensor is connected."),
                      "drop_refused_message");
            return;
        }
        // Stored only after a complete load, as the open button does: a
        // declined or failed load must not make half a file permanent.
        read_params(dropfilename, false, true, Station::StoreAfterLoad::Parameters);
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent *e)
{
    if (!local_files(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *e)
{
    const QStringList files = local_files(e->mimeData());
    if (files.isEmpty())
        return;
    e->acceptProposedAction();
    AcceptDrop(files);
}

void TForm1::WMMouseWheel(int delta)
{
    const QPushButton *edit = ui.bt_br_edit;
    const QPushButton *up = ui.bt_br_up;
    if (!edit || !up || !edit->hasFocus() || !edit->isEnabled() || !up->isEnabled())
        return;
    // One step per turn, whatever its size.
    if (delta > 0)
        bt_br_upClick();
    else if (delta < 0)
        bt_br_downClick();
}

void TForm1::wheelEvent(QWheelEvent *e)
{
    WMMouseWheel(e->angleDelta().y());
    e->accept();
}
