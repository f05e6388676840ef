#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The station's message boxes: empty caption, owned by `owner`; `name` is
// the object name by which tests and language files find them.

// One OK button, shown without a nested event loop and deleted once closed.
// The tick goes on reading and parsing while the operator has not yet
// pressed OK. A `modality` other than NonModal keeps the operator from the
// owner's window (WindowModal) or every window (ApplicationModal) until OK;
// the caller still goes on at once.
QMessageBox *open_message_box(QWidget *owner, const QString &text, const char *name,
                              Qt::WindowModality modality = Qt::NonModal);

// Boxes that wait for the operator's answer (a nested event loop). They run
// through exec_modal: inside the 10 ms tick they are refused, counted and
// answered as if the operator had closed them (No).
void show_modal_message(QWidget *owner, const QString &text, const char *name,
                        QMessageBox::Icon icon = QMessageBox::NoIcon);
bool ask_yes_no(QWidget *owner, const QString &text, const char *name, QMessageBox::Icon icon = QMessageBox::NoIcon);
