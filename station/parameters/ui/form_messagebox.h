#pragma once

#include "parameters/ui/station_dialog.h"

class QLabel;
class QPushButton;

// The station's non-modal message box. While it is open the main window's
// disp_message holds its text, which is mirrored to a LAN sensor's display;
// the sensor can press its OK remotely.
class Tform_messagebox : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_messagebox(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;

    // Shows `s` centred over the main window without waiting; a second call
    // replaces the text.
    void dialog(const QString &s);
    void Button1Click();

protected:
    void closeEvent(QCloseEvent *e) override;
};
