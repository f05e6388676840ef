#include "exports/report/pdf_writer.h"

#include "core/platform/private_temp_folder.h"
#include "exports/report/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace report {

QString PdfWriter::find_office_program()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
#ifdef Q_OS_WIN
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
    const QString program = program_.isEmpty() ? find_office_program() : program_;
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        error_ = QStringLiteral("LibreOffice (soffice) was not found, so no PDF can be made from \"%1\". "
                                "Install LibreOffice Calc to create PDF files; the spreadsheet itself is written.")
                     .arg(workbook.path());
        return false;
    }
    const QString temp_root = private_temp_folder();
    if (temp_root.isEmpty()) {
        error_ = QStringLiteral("No private temporary folder for the PDF conversion.");
        return false;
    }
    QTemporaryDir work(temp_root + QStringLiteral("/pdf-XXXXXX"));
    if (!work.isValid()) {
        error_ = QStringLiteral("Cannot create a temporary folder for the PDF: %1").arg(work.errorString());
        return false;
    }
    const QString input = work.filePath(QStringLiteral("report.xlsx"));
    {
        QFile f(input);
        QString error;
        if (!f.open(QIODevice::WriteOnly) || !workbook.write_active_sheet_only(f, error) || !f.flush()) {
            error_ = QStringLiteral("Cannot prepare the PDF of \"%1\": %2").arg(workbook.path(), error.isEmpty() ? f.errorString() : error);
            return false;
        }
    }

    // One LibreOffice at a time per profile folder: a second one would hand
    // its work to the first and return at once.
    const QString profile = temp_root + QStringLiteral("/office-profile");
    QLockFile lock(temp_root + QStringLiteral("/office-profile.lock"));
    lock.setStaleLockTime(limit_.count() + 60000);
    if (!lock.tryLock(int(limit_.count()))) {
        error_ = QStringLiteral("Another PDF conversion is still running; no PDF was made from \"%1\".").arg(workbook.path());
        return false;
    }

    QProcess office;
#ifdef Q_OS_UNIX
    // Own process group, so that a time-out ends LibreOffice's child processes too.
    office.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    office.setProgram(program);
    office.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
                         QStringLiteral("--nologo"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                         QStringLiteral("--outdir"), work.path(), input});
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start();
    if (!office.waitForStarted(int(limit_.count()))) {
        error_ = QStringLiteral("LibreOffice (%1) could not be started: %2").arg(program, office.errorString());
        return false;
    }
    if (!office.waitForFinished(int(limit_.count()))) {
#ifdef Q_OS_UNIX
        ::kill(-pid_t(office.processId()), SIGKILL);
#endif
        office.kill();
        office.waitForFinished(5000);
        error_ = QStringLiteral("LibreOffice did not finish the PDF of \"%1\" within %2 s.")
                     .arg(workbook.path())
                     .arg(limit_.count() / 1000.0);
        return false;
    }
    const QString output = work.filePath(QStringLiteral("report.pdf"));
    QFile result(output);
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0 || !result.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("LibreOffice could not make the PDF of \"%1\" (exit code %2): %3")
                     .arg(workbook.path())
                     .arg(office.exitCode())
                     .arg(QString::fromLocal8Bit(office.readAll()).trimmed());
        return false;
    }
    pdf = result.readAll();
    if (!pdf.startsWith("%PDF")) {
        error_ = QStringLiteral("LibreOffice wrote no valid PDF for \"%1\".").arg(workbook.path());
        return false;
    }
    return true;
}

bool PdfWriter::export_active_sheet(Workbook &workbook, QIODevice &out)
{
    error_.clear();
    QByteArray pdf;
    if (!convert(workbook, pdf))
        return false;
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
    if (!convert(workbook, pdf))
        return false;
    QSaveFile out(pdf_path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        error_ = QStringLiteral("Cannot write the PDF \"%1\": %2").arg(pdf_path, out.errorString());
        return false;
    }
    return true;
}

} // namespace report
