#pragma once

#include "parameters/ui/station_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct MainWindowControls;

// Asks for one item of part data (part number, part name, batch or comment),
// typed or scanned. The caller sets `item` and shows the window non-modally.
// The item's caption is the main window's part-data label of that moment.
class TForm_scan : public StationDialog {
    Q_OBJECT
public:
    explicit TForm_scan(const MainWindowControls &main_window, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *OK = nullptr;
    int item = 0; // 0 part number, 1 part name, 2 batch, 3 comment

    void FormShow();
    // Hands the text on as the item's entry (part_data_entered) and closes.
    void OKClick();

signals:
    // The main window puts the text into the item's edit and marks the item
    // as entered.
    void part_data_entered(int item, const QString &text);

protected:
    void showEvent(QShowEvent *e) override;

private:
    const MainWindowControls &main_window_controls_;
};
