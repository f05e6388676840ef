#include "parameters/ui/form_messagebox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tform_messagebox::Tform_messagebox(QWidget *parent)
    : StationDialog(QStringLiteral("form_messagebox"), NoTitleButtons | StaysOnTop | IgnoreEscape, parent)
{
    setWindowTitle(QString());
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1, 1);
    Button1 = add_centred_default_button(layout, QStringLiteral("Button1"), QStringLiteral("OK"));
    connect(Button1, &QPushButton::clicked, this, &Tform_messagebox::Button1Click);
    setFixedSize(440, 110);
}

void Tform_messagebox::dialog(const QString &s)
{
    if (const QWidget *centre = main_window()) {
        // Integer halves truncate toward zero, as the placement rule asks.
        const QRect frame = centre->frameGeometry();
        move(frame.left() + frame.width() / 2 - width() / 2, frame.top() + frame.height() / 2 - height() / 2);
    }
    Label1->setText(s);
    show();
    emit message_shown(s);
}

void Tform_messagebox::Button1Click()
{
    emit message_closed();
    close();
}

void Tform_messagebox::closeEvent(QCloseEvent *e)
{
    // However the box goes away, the sensor's display must not keep showing
    // a message nobody sees any more.
    emit message_closed();
    StationDialog::closeEvent(e);
}
