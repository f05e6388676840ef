/*
 * Converts the active sheet to PDF while the caller waits. Both export_active_sheet overloads go
 * through convert, which runs the office_run steps under the profile lock and returns the PDF in
 * memory; the overloads differ in where they write it. Nothing is written to the destination until
 * the conversion has succeeded.
 */
#include "exports/report/pdf_writer.h"

#include "exports/report/office_run.h"
#include "exports/report/workbook.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

namespace report {

QString PdfWriter::find_office_program()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
#ifdef Q_OS_WIN
    // An unset variable gives an empty folder, which is skipped; otherwise the candidate would be
    // a path from the drive's root.
    for (const QString &dir : {qEnvironmentVariable("ProgramFiles"), qEnvironmentVariable("ProgramFiles(x86)")}) {
        const QString candidate = dir + QStringLiteral("/LibreOffice/program/soffice.exe");
        if (!dir.isEmpty() && QFileInfo::exists(candidate))
            return candidate;
    }
#endif
    return {};
}

bool PdfWriter::convert(Workbook &workbook, QByteArray &pdf)
{
    // Declared before the lock and the process, so it is destroyed after them: the work folder
    // goes last, when the process object is gone and the lock is released.
    office_run::Prepared run;
    if (!office_run::prepare(workbook, program_, run, error_))
        return false;

    // One LibreOffice at a time per profile folder: a second one would hand
    // its work to the first and return at once.
    QLockFile lock(run.lock_path);
    lock.setStaleLockTime(limit_.count() + 60000);
    // The limit applies to each wait separately: for the lock, for the start and for the
    // conversion. With 120 s, a call can therefore block for longer than 120 s.
    if (!lock.tryLock(int(limit_.count()))) {
        error_ = office_run::busy_error(run);
        return false;
    }

    QProcess office;
    office_run::start_in_own_group(office, run);
    if (!office.waitForStarted(int(limit_.count()))) {
        error_ = QStringLiteral("LibreOffice (%1) could not be started: %2").arg(run.program, office.errorString());
        return false;
    }
    if (!office.waitForFinished(int(limit_.count()))) {
        office_run::kill_group(office);
        // Waits for the killed process to be reaped, so that it is gone before the work folder is
        // deleted.
        office.waitForFinished(5000);
        error_ = office_run::time_out_error(run, limit_);
        return false;
    }
    return office_run::collect(run, office, pdf, error_);
}

bool PdfWriter::export_active_sheet(Workbook &workbook, QIODevice &out)
{
    error_.clear();
    QByteArray pdf;
    if (!convert(workbook, pdf))
        return false;
    // A short write counts as a failure, but bytes already accepted by the device stay there; the
    // overload that takes a path does not have this effect.
    if (out.write(pdf) != pdf.size()) {
        error_ = QStringLiteral("Cannot write the PDF: %1").arg(out.errorString());
        return false;
    }
    return true;
}

bool PdfWriter::export_active_sheet(Workbook &workbook, const QString &pdf_path)
{
    error_.clear();
    QByteArray pdf;
    return convert(workbook, pdf) && office_run::write_pdf(pdf, pdf_path, error_);
}

} // namespace report
