/*
 * Asks a yes/no question and leaves the answer in `confirmation`. Both labels start empty, and
 * their texts come from the caller. Each button stores its answer before done() ends the dialog,
 * so the value is already there when a modal caller continues.
 */
#include "parameters/ui/form_confirm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tform_confirm::Tform_confirm(QWidget *parent)
    : StationDialog(QStringLiteral("form_confirm"), NoTitleButtons | IgnoreEscape | CentreOnMain, parent)
{
    setWindowTitle(QStringLiteral("Confirm"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    btn_yes = new QPushButton(QStringLiteral("Yes"), this);
    btn_yes->setObjectName(QStringLiteral("btn_yes"));
    btn_no = new QPushButton(QStringLiteral("No"), this);
    btn_no->setObjectName(QStringLiteral("btn_no"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_yes);
    buttons->addWidget(btn_no);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btn_yes, &QPushButton::clicked, this, &Tform_confirm::btn_yesClick);
    connect(btn_no, &QPushButton::clicked, this, &Tform_confirm::btn_noClick);
    resize(380, 130);
}

void Tform_confirm::btn_yesClick()
{
    confirmation = true;
    done(QDialog::Accepted);
}

// The flag has to be cleared explicitly: it starts as true and may have been preset, so leaving it
// alone could turn a No into a Yes.
void Tform_confirm::btn_noClick()
{
    confirmation = false;
    done(QDialog::Rejected);
}
