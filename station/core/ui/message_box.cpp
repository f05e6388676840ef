#include "core/ui/message_box.h"

#include <QMessageBox>

QMessageBox *open_message_box(QWidget *owner, const QString &text, const char *name)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}
