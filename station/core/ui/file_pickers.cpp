/*
 * Builds a file or folder dialog, runs it modally through a shared helper and returns the chosen
 * path, or an empty string when nothing was accepted.
 */
#include "core/ui/file_pickers.h"

#include "core/ui/tick_scope.h"

#include <QFileDialog>

namespace {

QString picked(QFileDialog &dialog)
{
    if (exec_modal(dialog) != QDialog::Accepted)
        return {};
    // Yields an empty string when the list is empty, where plain indexing would be out of range.
    return dialog.selectedFiles().value(0);
}

} // namespace

// Set up as QFileDialog's static getters set up theirs.
QString pick_existing_file(QWidget *owner, const QString &folder, const QString &filter, const char *name)
{
    QFileDialog dialog(owner, QString(), folder, filter);
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setFileMode(QFileDialog::ExistingFile);
    return picked(dialog);
}

QString pick_existing_folder(QWidget *owner, const QString &folder, const char *name)
{
    QFileDialog dialog(owner, QString(), folder);
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return picked(dialog);
}
