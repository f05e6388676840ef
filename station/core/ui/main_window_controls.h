#pragma once

#include "core/ui/part_data_controls.h"

#include <QHash>
#include <QString>
#include <array>

class QAction;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QWidget;
class PictureBox;

// The main window's controls its own code works with, kept as they are built
// so no handler searches the widget tree for them. Each control keeps its
// object name: language files, the branding and the tests find it by that.
// A member stays null until the part of the window that builds it has run.
struct MainWindowControls {
    // Menu commands (build_controls).
    QAction *Settings1 = nullptr;
    QAction *IOStatus1 = nullptr;
    QAction *Extendedview1 = nullptr;
    QAction *CreateMasterLanguageFile1 = nullptr;
    QAction *Update1 = nullptr;
    QAction *Manual1 = nullptr;
    QAction *About1 = nullptr;

    // Header row and pages (build_controls).
    QWidget *Panel7 = nullptr;
    QPushButton *BtnConnect = nullptr;
    QPushButton *BtnDisconnect = nullptr;
    QPushButton *btn_set = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr; // graph
    QWidget *TabSheet2 = nullptr; // results
    QWidget *TabSheet3 = nullptr; // parameters
    QWidget *TabSheet4 = nullptr; // calibration
    QStatusBar *StatusBar1 = nullptr;

    // Header logos and the sensor data block (build_branding_controls).
    PictureBox *Image1 = nullptr;
    PictureBox *Image2 = nullptr;
    QLabel *Label26 = nullptr; // "Sensor type:"
    QLabel *xlb_sensor_type = nullptr;
    QLabel *Label32 = nullptr; // "Serial No.:"
    QLabel *xlb_serial = nullptr;
    QLabel *Label34 = nullptr; // "Torque Range:"
    QLabel *xlb_torque_range = nullptr;
    QLabel *xlb_result_comment = nullptr; // "Scan Code:"
    QLabel *xlb_scancode = nullptr;

    // Graph page (build_curve_controls).
    QWidget *curves_side = nullptr;
    QLabel *xlb_snugtorque = nullptr;
    QPushButton *bt_br_down = nullptr;
    QPushButton *bt_br_edit = nullptr;
    QPushButton *bt_br_up = nullptr;
    QPushButton *btnplay = nullptr;
    QPushButton *BtnStop = nullptr;
    QPushButton *btngraphtime = nullptr;
    QPushButton *btngraphangle = nullptr;
    QPushButton *btngraphspeed = nullptr;
    QPushButton *btngraphpower = nullptr;
    QPushButton *btnGraphmerival = nullptr;
    QPushButton *btnWipe = nullptr;
    QPushButton *BtnOpen = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *btnseries = nullptr;
    QPushButton *btnsaveExcel = nullptr;
    QPushButton *btnCursor = nullptr;
    QPushButton *btn_values = nullptr;
    QPushButton *btnzero = nullptr;
    QPushButton *btnreset = nullptr;

    // Results page (build_results_controls, build_export_controls, setup_exports).
    QBoxLayout *results_button_row = nullptr; // the buttons above the grid
    QPushButton *btnresultsplay = nullptr;
    QPushButton *btnresultsstop = nullptr;
    QPushButton *btnclear = nullptr;
    QPushButton *Button2 = nullptr; // "Invalidate Last Result"
    QPushButton *btnexport = nullptr;
    QPushButton *btnqdas = nullptr;
    QAction *Deleteselection1 = nullptr;
    QAction *Invalidateselection1 = nullptr;
    // The part-data captions (lb_result_partno, ...) and edits
    // (ed_result_partno, ...) in the order of part_data_controls
    // (build_dialog_controls).
    std::array<QLabel *, part_data_controls.size()> part_data_labels{};
    std::array<QLineEdit *, part_data_controls.size()> part_data_edits{};
    QLineEdit *ed_result_partno() const { return part_data_edits[0]; }
    QLineEdit *ed_result_partname() const { return part_data_edits[1]; }
    QLineEdit *ed_result_batch() const { return part_data_edits[2]; }
    QLineEdit *ed_result_comment() const { return part_data_edits[3]; }

    // Parameter and calibration pages (build_parameter_pages); their
    // parameter controls are named by table and number.
    QTabWidget *PageControl2 = nullptr; // parameter sub-pages
    QTabWidget *PageControl3 = nullptr; // calibration sub-pages
    QPushButton *btn_param_open = nullptr;
    QPushButton *btn_param_save = nullptr;
    QPushButton *btnParamSave = nullptr;
    QPushButton *btn_calib_open = nullptr;
    QPushButton *btn_calib_save = nullptr;
    QPushButton *btncalibsave = nullptr;
    QPushButton *btnsetoffset = nullptr;
    QCheckBox *CheckBox1 = nullptr; // temperature log
    QTableWidget *sg_compensation = nullptr;
    QLabel *lb_target1 = nullptr;
    QLabel *lb_dev1 = nullptr;
    QLabel *lb_target2 = nullptr;
    QLabel *lb_dev2 = nullptr;
    // The parameter controls (gb_pp_01, ed_cp_03, bd_pp_0A, ...) by name,
    // found once after the pages are built: a refresh and the connect
    // sequence reach hundreds of them (TForm1::param_control).
    QHash<QString, QWidget *> param_controls;
};
