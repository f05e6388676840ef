/*
 * Shows a coloured message with up to two buttons. The public fields are copied into the widgets
 * by FormShow on each showing, so a change made while the window is open appears only after it is
 * shown again or FormShow is called. Both buttons end the dialog as accepted; a request to clear
 * the error travels separately, through clear_requested.
 */
#include "parameters/ui/form_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tform_error::Tform_error(QWidget *parent)
    : StationDialog(QStringLiteral("form_error"), NoTitleButtons | IgnoreEscape | CentreOnMain, parent)
{
    setWindowTitle(QStringLiteral("Error"));
    auto *layout = new QVBoxLayout(this);
    xlb_error = new QLabel(this);
    xlb_error->setObjectName(QStringLiteral("xlb_error"));
    xlb_error->setAlignment(Qt::AlignCenter);
    xlb_error->setWordWrap(true);
    xlb_error->setAutoFillBackground(true); // opaque: the background colour is part of the message
    xlb_error->setMinimumHeight(80);
    QFont font = xlb_error->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    xlb_error->setFont(font);
    layout->addWidget(xlb_error, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnok = new QPushButton(QStringLiteral("OK"), this);
    btnok->setObjectName(QStringLiteral("btnok"));
    btnclear = new QPushButton(QStringLiteral("Clear"), this);
    btnclear->setObjectName(QStringLiteral("btnclear"));
    buttons->addWidget(btnok);
    buttons->addWidget(btnclear);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnok, &QPushButton::clicked, this, &Tform_error::btnokClick);
    connect(btnclear, &QPushButton::clicked, this, &Tform_error::btnclearClick);
    resize(420, 160);
}

void Tform_error::showEvent(QShowEvent *e)
{
    FormShow();
    StationDialog::showEvent(e);
}

void Tform_error::FormShow()
{
    // Replaces the constructor's "Error" title, so the shown window has an empty one.
    setWindowTitle(QString());
    btnclear->setVisible(show_clear);
    xlb_error->setText(error_text);
    QPalette p = xlb_error->palette();
    p.setColor(QPalette::Window, error_color);
    p.setColor(QPalette::WindowText, font_color);
    xlb_error->setPalette(p);
    // Clear depends on `show_clear` alone, so type 2 hides OK but not Clear.
    btnok->setVisible(form_type != 2);
}

void Tform_error::btnokClick()
{
    // The signal goes out before done(), so directly connected receivers run while the dialog is
    // still open. Types other than 0 only close.
    if (form_type == 0)
        emit clear_requested();
    done(QDialog::Accepted);
}

void Tform_error::btnclearClick()
{
    emit clear_requested();
    done(QDialog::Accepted);
}
