#pragma once

#include "parameters/ui/station_dialog.h"

class QPushButton;
class QTableWidget;
class Tform_settings;

// "LAN Sensors": the sensors the settings dialog's LAN search found, one row
// each (address, port, type, serial number). OK writes the chosen sensor's
// address and port into the settings dialog's LAN entries.
class Tform_ip_sensors : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_ip_sensors(Tform_settings &settings, QWidget *parent = nullptr);

    QTableWidget *StringGrid1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Tform_settings &settings_;
};
