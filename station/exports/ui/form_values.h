#pragma once

#include "exports/cursor/values_window_layout.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <map>

class QGroupBox;
class QLabel;

// The values window: a stack of large value boxes gb0..gb21, read from a
// distance. Its labels carry the main window's names (xLabel1, xlb_result,
// ...) and are fed from the same sources.
class Tform_values : public QDialog {
    Q_OBJECT
public:
    explicit Tform_values(QWidget *parent = nullptr);

    // The show routine: places the boxes for the mask (visible_items_values)
    // and the sensor's angle measurement; also run without showing.
    void lay_out(uint32_t mask, bool sensor_measures_angle);
    const ValuesWindowLayout &current_layout() const { return layout_; }

    // Sets the label of that name, when the window has one.
    void set_text(const QString &label_name, const QString &text);
    void set_texts(const std::map<QString, QString> &texts);
    // The label of that name, or null.
    QLabel *label(const QString &label_name) const;
    void set_result_colour(const QColor &colour);

    QGroupBox *box(int i) const { return boxes_.at(size_t(i)); }

private:
    std::array<QGroupBox *, ValuesWindowLayout::box_count> boxes_{};
    std::map<QString, QLabel *> labels_;
    ValuesWindowLayout layout_;
};
