/*
 * Collects a typed code and passes it on without judging it. OK emits password_entered and leaves
 * the dialog open, so the receiver has to either close it or call refuse_entry, which shows the
 * remaining wait. Cancel rejects the dialog directly.
 */
#include "parameters/ui/form_pin.h"

#include "core/texts/message_texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tform_pin::Tform_pin(QWidget *parent)
    : StationDialog(QStringLiteral("form_pin"), NoTitleButtons | StaysOnTop | CentreOnMain, parent)
{
    setWindowTitle(QStringLiteral("PIN"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Please enter your PIN for extended view:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    layout->addWidget(Edit1);
    lb_wait = new QLabel(this);
    lb_wait->setObjectName(QStringLiteral("lb_wait"));
    layout->addWidget(lb_wait);
    const OkCancel ok_cancel = add_ok_cancel_buttons(layout);
    Button1 = ok_cancel.ok;
    Button2 = ok_cancel.cancel;
    connect(Button1, &QPushButton::clicked, this, &Tform_pin::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tform_pin::Button2Click);
    setFixedSize(320, 130);
}

void Tform_pin::showEvent(QShowEvent *e)
{
    StationDialog::showEvent(e);
    FormShow();
}

void Tform_pin::FormShow()
{
    // A wait notice left from an earlier showing is removed, as its number would be out of date.
    lb_wait->clear();
    Edit1->setFocus();
}

void Tform_pin::Button1Click()
{
    // The keys are queried at the moment of the click, and both Ctrl and Alt must be down for the
    // flag to be true.
    const Qt::KeyboardModifiers held = QApplication::queryKeyboardModifiers();
    const bool ctrl_and_alt = (held & Qt::ControlModifier) && (held & Qt::AltModifier);
    emit password_entered(Edit1->text(), ctrl_and_alt);
}

void Tform_pin::refuse_entry(int64_t wait_ms)
{
    // Rounds up, so a wait that is still running never reads as 0 seconds: 1 ms and 1000 ms both
    // show 1, 1001 ms shows 2.
    const int64_t seconds = (wait_ms + 999) / 1000;
    lb_wait->setText(QString(Messages[88]).replace(QStringLiteral("%1"), QString::number(seconds)));
}

void Tform_pin::Button2Click() { reject(); }
