#pragma once

#include "parameters/ui/station_dialog.h"

class QLabel;
class QPushButton;

// The station's non-modal message box. It tells when it shows a text and when
// it goes: the main window keeps the text while the box is open and mirrors
// it to a LAN sensor's display; the sensor can press its OK remotely.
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

signals:
    void message_shown(const QString &text);
    void message_closed(); // however the box went away

protected:
    void closeEvent(QCloseEvent *e) override;
};
