/*
 * Shows measured values in a frameless window that stays on top, as a stack of titled boxes with
 * one large label each. The constructor creates every box once and keeps it by index in boxes_ and
 * its label by object name in labels_. After that lay_out only moves, shows or hides boxes, and
 * the setters change texts and the result's colour. A name without a label is ignored, so a caller
 * may pass texts this window does not have.
 */
#include "exports/ui/form_values.h"

#include "core/ui/live_value_boxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The values window's own boxes after the shared ones (gb18..gb21).
constexpr std::array<ValueBoxContent, ValuesWindowLayout::box_count - live_value_boxes.size()> own_boxes{{
    {"Snug Torque", "xlb_snugtorque"},
    {"Target/Dev. Window 1", "xlb_tardev1"},
    {"Target/Dev. Window 2", "xlb_tardev2"},
    {"Number of Results", "xlb_num_of_results"},
}};

constexpr int window_width = 260;

} // namespace

Tform_values::Tform_values(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("form_values"));
    for (int i = 0; i < ValuesWindowLayout::box_count; ++i) {
        const ValueBoxContent &b = value_box(own_boxes, size_t(i));
        auto *box = new QGroupBox(QString::fromLatin1(b.title), this);
        box->setObjectName(QStringLiteral("gb%1").arg(i));
        box->setGeometry(0, 1, window_width, ValuesWindowLayout::box_height);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(4, 0, 4, 2);
        auto *label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(b.label));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A label paints its palette's window colour only when it fills its background. The index
        // has to follow xlb_result if the boxes are reordered, or set_result_colour has no visible
        // effect.
        label->setAutoFillBackground(i == 4); // the result shows its colour
        QFont f = label->font();
        f.setPointSize(16);
        f.setBold(true);
        label->setFont(f);
        inner->addWidget(label);
        boxes_[size_t(i)] = box;
        labels_[label->objectName()] = label;
    }
    // Gives layout_ and the window a valid size before a caller sends its own mask; 0x3FE0 has
    // bits 5 to 13 set.
    lay_out(0x3FE0, false);
}

void Tform_values::lay_out(uint32_t mask, bool sensor_measures_angle)
{
    layout_ = values_window_layout(mask, sensor_measures_angle);
    for (int i = 0; i < ValuesWindowLayout::box_count; ++i) {
        QGroupBox *b = boxes_[size_t(i)];
        const int top = layout_.top[size_t(i)];
        // A negative top marks a box the layout leaves out.
        b->setVisible(top >= 0);
        if (top >= 0)
            b->move(0, top);
    }
    setFixedSize(window_width, layout_.client_height);
}

void Tform_values::set_text(const QString &label_name, const QString &text)
{
    if (const auto it = labels_.find(label_name); it != labels_.end())
        it->second->setText(text);
}

QLabel *Tform_values::label(const QString &label_name) const
{
    const auto it = labels_.find(label_name);
    return it != labels_.end() ? it->second : nullptr;
}

void Tform_values::set_texts(const std::map<QString, QString> &texts)
{
    for (const auto &[name, text] : texts)
        set_text(name, text);
}

void Tform_values::set_result_colour(const QColor &colour)
{
    if (const auto it = labels_.find(QStringLiteral("xlb_result")); it != labels_.end()) {
        QLabel *l = it->second;
        // palette() returns a const reference, so a copy is changed and set back.
        QPalette p = l->palette();
        p.setColor(QPalette::Window, colour);
        l->setPalette(p);
    }
}
