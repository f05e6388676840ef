#pragma once

#include "parameters/ui/station_dialog.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

// The PIN dialog: the operator types a password, service or supervisor code
// or the sensor's PIN; OK hands it to the main window's access levels
// (password_entered), which accept the dialog or refuse the entry for a while.
class Tform_pin : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_pin(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel
    // Shown while the delay after wrong entries runs.
    QLabel *lb_wait = nullptr;

    void FormShow();
    void Button1Click();
    void Button2Click();
    // Too early after wrong entries: the text was not even tried; the wait
    // left is shown in whole seconds.
    void refuse_entry(int64_t wait_ms);

signals:
    void password_entered(const QString &typed, bool ctrl_and_alt);

protected:
    void showEvent(QShowEvent *e) override;
};
