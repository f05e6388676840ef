#pragma once

#include "exports/cursor/curve_cursor.h"

#include <QDialog>
#include <functional>

class CurveChart;
class QCheckBox;
class QLabel;
class QPushButton;

// "Cursor": reads out one point of the live or the stored torque curve and
// steps it along the curve; the graph view draws a cross at `cursor.x`,
// `cursor.y` while the window is open.
class Tform_cursor : public QDialog {
    Q_OBJECT
public:
    explicit Tform_cursor(QWidget *parent = nullptr);

    // What the window reads, set once by the main window: the curve model,
    // the chart's view, and the torque text of a value (stored: the
    // loaded-curve form) in the selected unit, with the unit's text.
    struct Source {
        const CurveChart *chart = nullptr;
        std::function<CursorView()> view;
        std::function<QString(double value, bool stored)> torque_text;
        std::function<QString()> unit_string;
    };
    void attach(Source source);

    CurveCursor cursor;

    void get_values();
    void showCursor();
    void bdClick();
    void buClick();
    void cb_storedClick();
    // A click on a point of the followed curve (Series1/2 live, 3/4 stored).
    bool pick(int series, int index);
    // Re-reads the point and its labels (view buttons, unit change); closes
    // the window when its curve became empty.
    void refresh();
    // The stored curve is about to be wiped: follow the live curve.
    void switch_to_live();

    QLabel *lb_y = nullptr;
    QLabel *lb_time = nullptr;
    QLabel *lb_angle = nullptr;
    QLabel *lb_speed = nullptr;
    QLabel *lb_power = nullptr;
    QPushButton *bd = nullptr;
    QPushButton *bu = nullptr;
    QCheckBox *cb_stored = nullptr;

signals:
    // The cross moved, appeared or went: the chart repaints.
    void chart_repaint_requested();
    void open_changed(bool open);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void step_done(bool moved);
    Source source_;
    bool click_running_ = false;
    bool open_ = false;
};
