// The settings dialog's buttons that act at once: pickers, the database
// connection test and the LAN sensor search.
#include "core/platform/pumped_wait.h"
#include "core/texts/message_texts.h"
#include "core/ui/file_pickers.h"
#include "core/database/results_database.h"
#include "parameters/settings_lists.h"
#include "parameters/ui/form_ip_sensors.h"
#include "parameters/ui/form_settings.h"
#include "parameters/ui/station_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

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

void Tform_settings::Button14Click()
{
    if (database_test_running_)
        return;
    // The page's entries as they stand, the port read leniently; a writer of
    // its own, so the station's results keep going where OK last said.
    Tform_database tester;
    tester.init(cb_results_database_type->currentIndex(), ed_results_database_server->text(),
                lenient_whole_number(ed_results_database_port->text()), ed_results_database_name->text(),
                ed_results_database_user->text(), ed_results_database_password->text());

    // A connection attempt can take seconds: it runs beside the dialog,
    // whose event loop goes on; OK and Cancel wait for its answer.
    database_test_running_ = true;
    for (QPushButton *b : {Button14, Button1, Button2})
        b->setEnabled(false);
    // The answer outlives this call should the server never answer.
    auto works = std::make_shared<std::optional<bool>>();
    tester.test_connection_later(this, [works](bool ok) { *works = ok; });
    const std::chrono::seconds patience(tester.login_timeout_seconds + tester.query_timeout_seconds + 2);
    pumped_wait({.step = 5ms, .limit = patience}, [&works] { return works->has_value(); });
    for (QPushButton *b : {Button14, Button1, Button2})
        b->setEnabled(true);
    database_test_running_ = false;
    show_message(Messages[works->value_or(false) ? 513 : 514]);
}

void Tform_settings::Button3Click()
{
    if (discovery_running_)
        return;
    discovery_running_ = true;
    setEnabled(false);
    Button3->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = [this] {
        QApplication::restoreOverrideCursor();
        Button3->setEnabled(true);
        setEnabled(true);
        discovery_running_ = false;
    };

    LanDiscovery discovery;
    QString error, warning;
    if (!discovery.open(discovery_endpoints, &error, &warning)) {
        restore();
        show_message(error);
        return;
    }
    for (const QString &address : discovery.station_addresses()) {
        discovery.send_request(address);
        pumped_wait({.step = 1ms, .limit = 100ms}, [] { return false; });
        discovery.send_request(address);
    }
    pumped_wait({.step = 1ms, .limit = std::chrono::milliseconds(discovery_wait_ms)}, [] { return false; });
    discovery.OnUDPReceive();
    sensor_list = sorted_unique_sensors(discovery.found_sensors());
    discovery.close();
    restore();

    if (!warning.isEmpty())
        show_message(warning);
    if (sensor_list.empty())
        show_message(Messages[95]);
    else if (form_ip_sensors())
        form_ip_sensors()->open();
}
