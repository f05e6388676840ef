#pragma once

#include "parameters/ui/station_dialog.h"

#include <QColor>

class QLabel;
class QPushButton;

// The error dialog: sensor errors, the lost-samples alarm and the "please
// wait" banner of the graph export. The caller sets the five fields and shows
// the window modally or not; the window applies them when it is shown.
class Tform_error : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_error(QWidget *parent = nullptr);

    QString error_text;
    QColor error_color = Qt::blue;
    QColor font_color = Qt::white;
    bool show_clear = false;
    // 0: OK also requests an error clear; 1: OK only closes; 2: no OK button
    // (only the opener closes the window).
    int form_type = 0;

    QLabel *xlb_error = nullptr;
    QPushButton *btnok = nullptr;
    QPushButton *btnclear = nullptr;

    void FormShow();
    void btnokClick();
    void btnclearClick();

signals:
    // The operator asked to clear the sensor error (Clear, or OK of type 0);
    // the poll sends the clear command.
    void clear_requested();

protected:
    void showEvent(QShowEvent *e) override;
};
