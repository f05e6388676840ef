// The settings dialog's buttons that act at once: pickers, the database
// connection test and the LAN sensor search.
#include "core/texts/message_texts.h"
#include "core/ui/file_pickers.h"
#include "parameters/settings_lists.h"
#include "parameters/ui/form_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHideEvent>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>

bool Tform_settings::getDirectory(QString &folder)
{
    if (!QFileInfo(folder).isDir())
        folder.clear();
    const QString chosen = pick_existing_folder(this, folder, "settings_folder_picker");
    if (chosen.isEmpty())
        return false;
    folder = QDir::toNativeSeparators(chosen);
    return true;
}

void Tform_settings::pick_folder(QLineEdit *label)
{
    QString folder = label->text();
    if (getDirectory(folder))
        label->setText(folder);
}

void Tform_settings::pick_template(QLineEdit *label, const QString &fallback_folder)
{
    const QString current = label->text().trimmed();
    const QString folder = current.isEmpty() ? fallback_folder : QFileInfo(current).absolutePath();
    const QString chosen = pick_existing_file(this, folder, QString(), "settings_template_picker");
    if (!chosen.isEmpty())
        label->setText(QFileInfo(chosen).absoluteFilePath());
}

void Tform_settings::Button16Click() { pick_template(lb_export_template, lb_template_path->text()); }

void Tform_settings::Button17Click()
{
    pick_template(lb_export_template_graph, QCoreApplication::applicationDirPath() + QStringLiteral("/graph_templates"));
}

void Tform_settings::Button9Click(QLineEdit *label)
{
    const QString chosen =
        pick_existing_file(this, label->text(), QStringLiteral("Media Files (*.wav *.mp3)"), "settings_sound_picker");
    if (!chosen.isEmpty())
        label->setText(QFileInfo(chosen).absoluteFilePath());
}

void Tform_settings::connect_actions()
{
    // The search ends inside the station's tick: its outcome, which opens
    // boxes and the sensor list, is told after it.
    connect(&discovery_run_, &LanDiscoveryRun::finished, this, [this](const LanDiscoveryRun::Outcome &outcome) {
        QMetaObject::invokeMethod(this, [this, outcome] { discovery_finished(outcome); }, Qt::QueuedConnection);
    });
    connect(&database_test_, &DatabaseConnectionCheck::finished, this, &Tform_settings::database_test_finished);
}

void Tform_settings::Button14Click()
{
    // The page's entries as they stand, the port read leniently; the test
    // has a writer of its own, so the station's results keep going where OK
    // last said.
    const DatabaseConnectionCheck::Target target{
        cb_results_database_type->currentIndex(), ed_results_database_server->text(),
        lenient_whole_number(ed_results_database_port->text()), ed_results_database_name->text(),
        ed_results_database_user->text(), ed_results_database_password->text()};
    if (!database_test_.start(target))
        return;
    // The login runs beside the dialog, whose event loop goes on; OK and
    // Cancel wait for its answer (at most the login time-out).
    for (QPushButton *b : {Button14, Button1, Button2})
        b->setEnabled(false);
}

void Tform_settings::database_test_finished(bool works, const QString &reason)
{
    for (QPushButton *b : {Button14, Button1, Button2})
        b->setEnabled(true);
    // A failure names the driver's reason: a wrong password reads very
    // differently from a server that is not there.
    show_message(works ? Messages[513] : Messages[514] + "\n" + reason);
}

void Tform_settings::Button3Click()
{
    if (!discovery_run_.start(discovery_endpoints, discovery_wait_ms))
        return;
    // The dialog waits for the search; the button says that it runs.
    setEnabled(false);
    search_caption_ = Button3->text();
    Button3->setText(QStringLiteral("Searching for sensors..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void Tform_settings::end_discovery_busy()
{
    QApplication::restoreOverrideCursor();
    Button3->setText(search_caption_);
    setEnabled(true);
}

void Tform_settings::discovery_finished(const LanDiscoveryRun::Outcome &outcome)
{
    end_discovery_busy();
    // The dialog went away while the outcome was on its way: nothing to say.
    if (!isVisible())
        return;
    if (!outcome.error.isEmpty()) {
        show_message(outcome.error);
        return;
    }
    sensor_list = outcome.sensors;
    if (!outcome.warning.isEmpty())
        show_message(outcome.warning);
    if (sensor_list.empty())
        show_message(Messages[95]);
    else
        emit lan_sensors_found();
}

void Tform_settings::hideEvent(QHideEvent *e)
{
    // What the dialog started or said ends with it (a hide by the window
    // system, such as a minimised main window, is none of that).
    if (!e->spontaneous()) {
        if (discovery_run_.running()) {
            discovery_run_.cancel();
            end_discovery_busy();
        }
        if (database_test_.running()) {
            database_test_.abandon();
            for (QPushButton *b : {Button14, Button1, Button2})
                b->setEnabled(true);
        }
        for (QMessageBox *box : findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly))
            box->close();
    }
    StationDialog::hideEvent(e);
}
