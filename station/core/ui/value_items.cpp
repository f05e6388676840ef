/*
 * Builds the graph page's value boxes and unit buttons once, as child widgets, and later changes
 * their visibility, captions and look. Boxes stay hidden until show_boxes() is called, and labels
 * are found by object name, not through a member here. set_text_fitting() works on the label it is
 * given and keeps the last fit in a property of that label.
 */
#include "core/ui/value_items.h"

#include "core/ui/live_value_boxes.h"
#include "core/values/units.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The graph page's own boxes after the shared ones (gb18..gb23).
constexpr std::array<ValueBoxContent, ValueItems::count - live_value_boxes.size()> own_boxes{{
    {"Snug Torque", nullptr},
    {"Snug Point", nullptr},
    {"Last Result", nullptr},
    {"Deviation 1", "xlb_deviation1"},
    {"Deviation 2", "xlb_deviation2"},
    {"Number of Results", "xlb_num_of_results"},
}};

} // namespace

ValueItems::ValueItems(QWidget *parent)
{
    auto *layout = parent->layout();
    for (int i = 0; i < count; ++i) {
        auto *box = new QGroupBox(QString::fromLatin1(value_box(own_boxes, size_t(i)).title), parent);
        box->setObjectName(QStringLiteral("gb%1").arg(i));
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(4, 2, 4, 2);
        // A null name means a box without a value label, as in "Last Result".
        if (const char *name = value_box(own_boxes, size_t(i)).label) {
            auto *label = new QLabel(box);
            label->setObjectName(QString::fromLatin1(name));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont f = label->font();
            // The first five boxes are the large ones: a 9 point font becomes 15 bold there and 11
            // in the rest.
            f.setPointSize(f.pointSize() + (i < 5 ? 6 : 2));
            f.setBold(i < 5);
            label->setFont(f);
            if (i == 4) {
                label->setAutoFillBackground(true);
                // Long result texts shrink instead of widening the box.
                label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                // Records the full size, because the label's own font no longer tells it once
                // set_text_fitting() has shrunk it.
                label->setProperty("designed_point_size", f.pointSize());
            }
            inner->addWidget(label);
        }
        // Box 20 is "Last Result", the third of own_boxes after the 18 shared ones; the button is
        // its sole content.
        if (i == 20) {
            auto *button = new QPushButton(QStringLiteral("Invalidate Last Result"), box);
            button->setObjectName(QStringLiteral("Button2"));
            inner->addWidget(button);
            invalidate_last_ = button;
        }
        box->setFixedWidth(260);
        box->setVisible(false);
        if (layout)
            layout->addWidget(box);
        boxes_[size_t(i)] = box;
    }
}

void ValueItems::show_boxes(const std::array<bool, 24> &shown)
{
    for (int i = 0; i < count; ++i)
        boxes_[size_t(i)]->setVisible(shown[size_t(i)]);
}

UnitButtons::UnitButtons(QWidget *panel8)
{
    auto *layout = panel8->layout();
    for (int n = 1; n <= 8; ++n) {
        auto *b = new QPushButton(panel8);
        b->setObjectName(QStringLiteral("btnPhysUnit%1").arg(n));
        b->setCheckable(true);
        b->setFixedSize(80, 32);
        if (layout)
            layout->addWidget(b);
        // Names and callers count the buttons from 1, the array from 0.
        buttons_[size_t(n - 1)] = b;
    }
}

void UnitButtons::show_selection(int unit_type, int unit_selected)
{
    for (int n = 1; n <= 8; ++n) {
        QPushButton *b = buttons_[size_t(n - 1)];
        b->setText(unit_text(unit_type, n));
        // A selection outside 1 to 8 leaves the buttons unchecked.
        b->setChecked(n == unit_selected);
        // Setting a style sheet re-polishes the button even when the sheet is
        // the same; most calls change nothing.
        const QString sheet = n == unit_selected ? QStringLiteral("color: white; background-color: #303030;")
                                                 : QStringLiteral("color: black;");
        if (b->styleSheet() != sheet)
            b->setStyleSheet(sheet);
    }
}

int UnitButtons::show_buttons(int mask)
{
    int shown = 0;
    for (int n = 1; n <= 8; ++n) {
        // Mask 5 has bits 0 and 2 set, so buttons 1 and 3 show and the result is 2.
        const bool visible = mask & (1 << (n - 1));
        buttons_[size_t(n - 1)]->setVisible(visible);
        shown += visible;
    }
    return shown;
}

void set_text_fitting(QLabel *label, const QString &text, int designed_point_size)
{
    label->setText(text);
    const int room = label->contentsRect().width() - 2;
    // Every status record fits its result text again; measuring it in each
    // size costs text shaping, so a fit holds until text, room or font change.
    const auto fit_key = [&] {
        return label->font().key() + QLatin1Char('|') + QString::number(designed_point_size) + QLatin1Char('|') +
               QString::number(room) + QLatin1Char('|') + text;
    };
    // The key includes the label's current font, so a font set elsewhere also forces a new fit.
    if (label->property("fitted_for").toString() == fit_key())
        return;
    QFont f = label->font();
    int size = designed_point_size;
    // Each fit starts at the designed size, so a shorter text grows back. From 15, a text that
    // first fits at 12 is measured four times; 6 is taken without measuring.
    for (; size > 6; --size) {
        f.setPointSize(size);
        if (QFontMetrics(f).horizontalAdvance(text) <= room)
            break;
    }
    f.setPointSize(size);
    if (f != label->font())
        label->setFont(f);
    // Built after setFont(), so the key holds the shrunk font and the next call with the same text
    // matches.
    label->setProperty("fitted_for", fit_key());
}
