/*
 * Makes a push button with the given parent and appends it to the layout, handing it back for
 * wiring.
 */
#include "app/named_button.h"

#include <QLayout>
#include <QPushButton>

QPushButton *add_named_button(QWidget *parent, QLayout *layout, const char *name, const QString &caption,
                              bool checkable)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    layout->addWidget(b);
    return b;
}
