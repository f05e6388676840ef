#pragma once

#include <QString>

class QWidget;

// The station's pickers for one existing file or folder, owned by `owner`
// and starting in `folder`. They wait for the operator through exec_modal:
// inside the 10 ms tick they are refused and counted. Empty when cancelled
// or refused. `name` is the dialog's object name.
QString pick_existing_file(QWidget *owner, const QString &folder, const QString &filter, const char *name);
QString pick_existing_folder(QWidget *owner, const QString &folder, const char *name);
