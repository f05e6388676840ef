/*
 * Builds the message boxes in two ways. open_message_box allocates a box that deletes itself on
 * closing, so callers must not keep a plain pointer beyond that. The other two keep theirs on the
 * stack, since exec_modal returns only when the answer is known.
 */
#include "core/ui/message_box.h"

#include "core/ui/tick_scope.h"

QMessageBox *open_message_box(QWidget *owner, const QString &text, const char *name, Qt::WindowModality modality)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(modality);
    box->show();
    return box;
}

void show_modal_message(QWidget *owner, const QString &text, const char *name, QMessageBox::Icon icon)
{
    QMessageBox box(icon, QString(), text, QMessageBox::Ok, owner);
    box.setObjectName(QString::fromLatin1(name));
    exec_modal(box);
}

bool ask_yes_no(QWidget *owner, const QString &text, const char *name, QMessageBox::Icon icon)
{
    QMessageBox box(icon, QString(), text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QString::fromLatin1(name));
    // Anything other than Yes counts as no.
    return exec_modal(box) == QMessageBox::Yes;
}
