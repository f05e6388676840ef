// The settings dialog's buttons that act at once: pickers, the database
// connection test and the LAN sensor search.
#include "core/platform/pumped_wait.h"
#include "core/texts/message_texts.h"
#include "core/ui/main_window.h"
#include "parameters/settings_lists.h"
#include "parameters/ui/form_ip_sensors.h"
#include "parameters/ui/form_settings.h"
#include "parameters/ui/station_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <future>

using namespace std::chrono_literals;

namespace {

// What the database page holds when Test Connection is pressed.
struct DatabaseTestEntries {
    int type = 0; // 0 MySQL, 1 Microsoft SQL Server
    QString server;
    int port = 0;
    QString name;
    QString user;
    QString password;
};

// The results database writer's connection test (its init with these
// entries, then test_connection) belongs here; until the writer exists no
// connection can be made, so the test reports a failure.
bool test_results_database_connection(const DatabaseTestEntries &)
{
    return false;
}

} // namespace

bool Tform_settings::getDirectory(QString &folder)
{
    if (!QFileInfo(folder).isDir())
        folder.clear();
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), folder, QFileDialog::ShowDirsOnly);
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
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), folder);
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
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), label->text(),
                                                        QStringLiteral("Media Files (*.wav *.mp3)"));
    if (!chosen.isEmpty())
        label->setText(QFileInfo(chosen).absoluteFilePath());
}

void Tform_settings::Button14Click()
{
    if (database_test_running_)
        return;
    // The page's entries as they stand, the port read leniently.
    DatabaseTestEntries entries;
    entries.type = cb_results_database_type->currentIndex();
    entries.server = ed_results_database_server->text();
    entries.port = lenient_whole_number(ed_results_database_port->text());
    entries.name = ed_results_database_name->text();
    entries.user = ed_results_database_user->text();
    entries.password = ed_results_database_password->text();

    // A connection attempt can take many seconds: it runs beside the dialog,
    // whose event loop goes on; OK and Cancel wait for its answer.
    database_test_running_ = true;
    for (QPushButton *b : {Button14, Button1, Button2})
        b->setEnabled(false);
    std::future<bool> works = std::async(std::launch::async, test_results_database_connection, entries);
    pumped_wait({.step = 5ms, .limit = std::nullopt}, [&works] { return works.wait_for(0s) == std::future_status::ready; });
    const bool ok = works.get();
    for (QPushButton *b : {Button14, Button1, Button2})
        b->setEnabled(true);
    database_test_running_ = false;
    show_message(Messages[ok ? 513 : 514]);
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
    else if (form_ip_sensors)
        form_ip_sensors->open();
}
