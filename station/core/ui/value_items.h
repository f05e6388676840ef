#pragma once

#include <QString>
#include "core/values/units.h"
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// The value boxes gb0..gb23 of the graph page: one group box per live value,
// stacked in index order, shown by the settings mask and the sensor's
// abilities. Labels keep their names (xLabel1, xlb_result, ...) so that the
// status record, the language file and the values window find them.
class ValueItems {
public:
    // Creates the boxes inside `parent` (a widget with a vertical layout).
    explicit ValueItems(QWidget *parent);

    QGroupBox *box(int i) const { return boxes_.at(size_t(i)); }
    // "Invalidate Last Result" (Button2) in the box of the number of results.
    QPushButton *invalidate_last_button() const { return invalidate_last_; }
    // Shows the boxes marked in `shown`; hidden ones leave no gap.
    void show_boxes(const std::array<bool, 24> &shown);

    static constexpr int count = 24;

private:
    std::array<QGroupBox *, count> boxes_{};
    QPushButton *invalidate_last_ = nullptr;
};

// Writes `text` into a label whose box has a fixed width: the font shrinks
// from `designed_point_size` until the text fits (never below 6 points).
void set_text_fitting(QLabel *label, const QString &text, int designed_point_size);

// The unit buttons btnPhysUnit1..8 and the SET button in Panel8.
class UnitButtons {
public:
    explicit UnitButtons(QWidget *panel8);
    QPushButton *button(int n) const { return buttons_.at(size_t(n - 1)); }
    // Captions from the unit table, the selected one shown pressed.
    void show_selection(int unit_type, int unit_selected);
    // Mask bit n-1 shows button n; returns the number shown.
    int show_buttons(int mask);

private:
    std::array<QPushButton *, unit_count> buttons_{};
};
