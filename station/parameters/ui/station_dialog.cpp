/*
 * Turns a dialog's option bits into window flags, placement and key handling, and builds the
 * button rows its subclasses share. The constructor applies the flag options once, while the
 * centring and Escape options stay in options_ and are looked up again at each show and key press.
 * The main window can therefore be set after construction, as long as it is known before the
 * dialog is shown.
 */
#include "parameters/ui/station_dialog.h"

#include "core/ui/screen_fit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

StationDialog::StationDialog(const QString &name, int options, QWidget *parent) : QDialog(parent), options_(options)
{
    setObjectName(name);
    Qt::WindowFlags flags = Qt::Dialog;
    // CustomizeWindowHint switches off the default title bar buttons; the title hint beside it
    // brings back the bare caption.
    if (options & NoTitleButtons)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (options & StaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

void StationDialog::showEvent(QShowEvent *e)
{
    QWidget *main_window = main_window_;
    if ((options_ & CentreOnMain) && main_window && main_window != parentWidget()) {
        const QRect main = main_window->frameGeometry();
        // Main left 100 and width 800 with a dialog 300 wide give 100 + 400 - 150 = 350.
        move(main.left() + main.width() / 2 - width() / 2, main.top() + main.height() / 2 - height() / 2);
    }
    keep_on_screen(this);
    QDialog::showEvent(e);
    // Again once the window system has put its frame around the window.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been hidden before this deferred call runs.
        if (isVisible())
            keep_on_screen(this);
    });
}

void StationDialog::keyPressEvent(QKeyEvent *e)
{
    // Accepting the bare key without calling the base class keeps QDialog from rejecting the
    // dialog.
    if ((options_ & IgnoreEscape) && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

QPushButton *StationDialog::add_centred_default_button(QBoxLayout *layout, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);
    return button;
}

StationDialog::OkCancel StationDialog::add_ok_cancel_buttons(QBoxLayout *layout)
{
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {ok, cancel};
}
