/*
 * Keeps radio buttons in the order they were added; that position is the index reported by
 * item_clicked and used for selection. Adding an item or changing the columns lays out the whole
 * grid again.
 */
#include "core/ui/radio_group.h"

#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString &caption, QWidget *parent) : QGroupBox(caption, parent), layout_(new QGridLayout(this))
{
}

QRadioButton *RadioGroup::add_item(const QString &text)
{
    auto *button = new QRadioButton(text, this);
    const int index = int(items_.size());
    items_.append(button);
    // clicked is not emitted by setChecked, so set_item_index does not raise item_clicked.
    connect(button, &QRadioButton::clicked, this, [this, index] { emit item_clicked(index); });
    lay_out_items();
    return button;
}

int RadioGroup::item_index() const
{
    for (int i = 0; i < item_count(); ++i) {
        if (items_[i]->isChecked())
            return i;
    }
    return -1;
}

void RadioGroup::set_item_index(int index)
{
    for (int i = 0; i < item_count(); ++i) {
        // Auto-exclusive buttons refuse to clear the checked one; lift that
        // while clearing so "none selected" can be shown.
        items_[i]->setAutoExclusive(false);
        items_[i]->setChecked(i == index);
        items_[i]->setAutoExclusive(true);
    }
}

void RadioGroup::set_columns(int columns)
{
    // At least one column, since the layout divides by this value.
    columns_ = std::max(columns, 1);
    lay_out_items();
}

void RadioGroup::lay_out_items()
{
    const int count = item_count();
    // Rounds up: 5 items in 2 columns give 3 rows, so items 0 to 2 fill the first column and 3 and
    // 4 the second.
    const int rows = std::max(1, (count + columns_ - 1) / columns_);
    for (QRadioButton *item : items_)
        layout_->removeWidget(item);
    for (int i = 0; i < count; ++i)
        layout_->addWidget(items_[i], i % rows, i / rows);
}
