/*
 * Tests for the tick before exec(), whose nested event loop would otherwise run inside it.
 */
#include "core/ui/tick_scope.h"

#include <QDialog>
#include <QtGlobal>

int exec_modal(QDialog &dialog)
{
    if (TickScope::active()) {
        ++TickScope::refused_;
        qCritical("Brisvane: modal dialog \"%s\" refused inside the 10 ms tick", qPrintable(dialog.objectName()));
        // Stops a debug build here; where asserts are off, the caller gets Rejected.
        Q_ASSERT_X(false, "exec_modal", "modal dialog inside the 10 ms tick");
        return QDialog::Rejected;
    }
    return dialog.exec();
}
