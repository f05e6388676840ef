#pragma once

#include "parameters/ui/station_dialog.h"

class QLabel;
class QPushButton;

// Yes/no question of the parameter file reader. The caller sets the two text
// lines (and usually presets `confirmation`), shows the window modally and
// reads `confirmation` afterwards.
class Tform_confirm : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_confirm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btn_yes = nullptr;
    QPushButton *btn_no = nullptr;
    bool confirmation = true;

    void btn_yesClick();
    void btn_noClick();
};
