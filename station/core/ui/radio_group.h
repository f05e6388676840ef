#pragma once

#include <QGroupBox>
#include <QList>

class QGridLayout;
class QRadioButton;

// A captioned group of exclusive choices, one radio button per item, as the
// station's dialogs use them. Language files set its caption and item texts
// together (R lines); the master language file lists them the same way.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString &caption = QString(), QWidget *parent = nullptr);

    QRadioButton *add_item(const QString &text);
    QList<QRadioButton *> items() const { return items_; }
    int item_count() const { return int(items_.size()); }

    // The selected item counted from 0; -1 when none is selected.
    int item_index() const;
    // -1 or an index past the items clears the selection.
    void set_item_index(int index);

    // Items fill the columns top to bottom, as many rows as the longest needs.
    void set_columns(int columns);
    int columns() const { return columns_; }

signals:
    void item_clicked(int index);

private:
    void lay_out_items();

    QList<QRadioButton *> items_;
    QGridLayout *layout_;
    int columns_ = 1;
};
