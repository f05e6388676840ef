/*
 * Lists the sensors held by the settings dialog and copies the chosen one back into its entry
 * fields. The table is refilled from `sensor_list` on every showing, with row n standing for list
 * element n. OK relies on that match to find the sensor again, so the rows must not be sorted or
 * filtered on their own.
 */
#include "parameters/ui/form_ip_sensors.h"

#include "core/texts/message_texts.h"
#include "parameters/ui/form_settings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The settings dialog is kept by reference and used on each showing and on OK, so it must outlive
// this window.
Tform_ip_sensors::Tform_ip_sensors(Tform_settings &settings, QWidget *parent)
    : StationDialog(QStringLiteral("form_ip_sensors"), CentreOnMain, parent), settings_(settings)
{
    setWindowTitle(QStringLiteral("LAN Sensors"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    StringGrid1 = new QTableWidget(0, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    const int widths[] = {113, 131, 94, 118};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    layout->addWidget(StringGrid1);
    const OkCancel ok_cancel = add_ok_cancel_buttons(layout);
    Button1 = ok_cancel.ok;
    Button2 = ok_cancel.cancel;
    connect(Button1, &QPushButton::clicked, this, &Tform_ip_sensors::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tform_ip_sensors::Button2Click);
    setFixedSize(500, 300);
}

void Tform_ip_sensors::showEvent(QShowEvent *e)
{
    FormShow();
    StationDialog::showEvent(e);
}

void Tform_ip_sensors::FormShow()
{
    // Headings are set on each showing rather than in the constructor, so they follow the current
    // message texts.
    StringGrid1->setHorizontalHeaderLabels({Messages[90], Messages[91], Messages[92], Messages[93]});
    const std::vector<DiscoveredSensor> &sensors = settings_.sensor_list;
    StringGrid1->setRowCount(int(sensors.size()));
    for (int row = 0; row < int(sensors.size()); ++row) {
        const DiscoveredSensor &s = sensors[size_t(row)];
        const QString cells[] = {s.address_text(), QString::number(s.port), s.type, s.serial};
        // The table owns its items, and setItem deletes the one it replaces, so refilling does not
        // pile up old cells.
        for (int c = 0; c < 4; ++c)
            StringGrid1->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // With the first row preselected, OK without a click takes the first sensor.
    if (!sensors.empty())
        StringGrid1->selectRow(0);
}

void Tform_ip_sensors::Button1Click()
{
    const int row = StringGrid1->currentRow();
    // With an empty list there is no current row (-1), so the entries keep their text and OK
    // merely closes the window. The list is read again here, hence the check against its present
    // size.
    if (row >= 0 && size_t(row) < settings_.sensor_list.size()) {
        const DiscoveredSensor &s = settings_.sensor_list[size_t(row)];
        QLineEdit *octets[] = {settings_.ed_ip1, settings_.ed_ip2, settings_.ed_ip3, settings_.ed_ip4};
        for (int n = 0; n < 4; ++n)
            octets[n]->setText(QString::number(s.octet(n)));
        settings_.ed_port->setText(QString::number(s.port));
    }
    accept();
}

void Tform_ip_sensors::Button2Click() { reject(); }
