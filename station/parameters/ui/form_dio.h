#pragma once

#include "parameters/ui/station_dialog.h"

#include <QColor>
#include <QFrame>
#include <array>

class QPushButton;

// One square lamp of the digital I/O window, showing its bit number.
class DioLamp : public QFrame {
    Q_OBJECT
public:
    DioLamp(const QString &name, int bit, QWidget *parent);
    void set_lit(bool lit);
    bool lit() const { return lit_; }

    static QColor lit_color();   // lime
    static QColor unlit_color(); // medium grey

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int bit_;
    bool lit_ = false;
};

// The digital I/O window: the sensor's eight outputs and eight inputs as
// lamps; a click on an input lamp asks the sensor to flip that input.
class Tform_dio : public StationDialog {
    Q_OBJECT
public:
    explicit Tform_dio(QWidget *parent = nullptr);

    std::array<DioLamp *, 8> pn_out{};
    std::array<DioLamp *, 8> pn_in{};
    QPushButton *btnclose = nullptr;

    // Colours the lamps from a status record: bit n lit when set.
    void show_outputs(unsigned bits);
    void show_inputs(unsigned bits);

    // Input lamp n (the last character of the lamp's name) clicked: asks for
    // input n to flip (input_toggled).
    void pn_inClick(QObject *sender);
    void btncloseClick();

signals:
    // The main window flips bit n of its wanted inputs; the poll sends them.
    void input_toggled(int bit);
};
