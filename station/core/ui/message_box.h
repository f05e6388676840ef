#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// The station's message box that does not stop its caller: empty caption,
// one OK button, shown without a nested event loop and deleted once closed.
// The tick goes on reading and parsing while the operator has not yet
// pressed OK. `name` is its object name, by which tests and language files
// find it.
QMessageBox *open_message_box(QWidget *owner, const QString &text, const char *name);
