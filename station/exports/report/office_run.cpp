/*
 * Holds the separate steps of one LibreOffice conversion, so that a blocking and an event-driven
 * caller can share them. prepare writes the input workbook and fills a Prepared with the command,
 * paths and lock file name; the caller takes the lock, calls start_in_own_group, waits in its own
 * way and then calls collect. The Prepared must live until collect has read the result, since its
 * work folder holds both input and output. Failures come back as false with a message in `error`.
 */
#include "exports/report/office_run.h"

#include "core/platform/private_temp_folder.h"
#include "exports/report/pdf_writer.h"
#include "exports/report/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace report::office_run {

bool prepare(Workbook &workbook, const QString &program_setting, Prepared &run, QString &error)
{
    run.source = workbook.path();
    run.program = program_setting.isEmpty() ? PdfWriter::find_office_program() : program_setting;
    // The program is checked as a file path, so a setting must name the file itself; a bare
    // command name is not looked up on the search path here.
    if (run.program.isEmpty() || !QFileInfo(run.program).isExecutable()) {
        error = QStringLiteral("LibreOffice (soffice) was not found, so no PDF can be made from \"%1\". "
                               "Install LibreOffice Calc to create PDF files; the spreadsheet itself is written.")
                    .arg(workbook.path());
        return false;
    }
    const QString temp_root = private_temp_folder();
    if (temp_root.isEmpty()) {
        error = QStringLiteral("No private temporary folder for the PDF conversion.");
        return false;
    }
    run.work = std::make_shared<QTemporaryDir>(temp_root + QStringLiteral("/pdf-XXXXXX"));
    if (!run.work->isValid()) {
        error = QStringLiteral("Cannot create a temporary folder for the PDF: %1").arg(run.work->errorString());
        return false;
    }
    const QString input = run.work->filePath(QStringLiteral("report.xlsx"));
    {
        // The inner block closes the file before the command is built, and flush() brings a late
        // write error to light here instead of in LibreOffice.
        QFile f(input);
        QString write_error;
        if (!f.open(QIODevice::WriteOnly) || !workbook.write_active_sheet_only(f, write_error) || !f.flush()) {
            error = QStringLiteral("Cannot prepare the PDF of \"%1\": %2")
                        .arg(workbook.path(), write_error.isEmpty() ? f.errorString() : write_error);
            return false;
        }
    }
    // The profile lies outside the work folder, so it outlasts the run and is shared by later
    // ones. That sharing is why the lock file stands beside it.
    const QString profile = temp_root + QStringLiteral("/office-profile");
    run.lock_path = temp_root + QStringLiteral("/office-profile.lock");
    run.output = run.work->filePath(QStringLiteral("report.pdf"));
    run.arguments = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
                     QStringLiteral("--nologo"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                     QStringLiteral("--outdir"), run.work->path(), input};
    return true;
}

void start_in_own_group(QProcess &office, const Prepared &run)
{
#ifdef Q_OS_UNIX
    // Runs in the child between fork and exec, making the child the leader of a new group whose id
    // is its own process id. kill_group relies on that.
    office.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    office.setProgram(run.program);
    office.setArguments(run.arguments);
    // Error output joins standard output, so the readAll() in collect can quote both in its
    // message.
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start();
}

void kill_group(QProcess &office)
{
#ifdef Q_OS_UNIX
    // A negative id signals the whole group. The test matters because processId() is 0 when
    // nothing runs, and kill with 0 would hit the station's own group.
    if (office.processId() > 0)
        ::kill(-pid_t(office.processId()), SIGKILL);
#endif
    office.kill();
}

QString time_out_error(const Prepared &run, std::chrono::milliseconds limit)
{
    return QStringLiteral("LibreOffice did not finish the PDF of \"%1\" within %2 s.").arg(run.source).arg(limit.count() / 1000.0);
}

QString busy_error(const Prepared &run)
{
    return QStringLiteral("Another PDF conversion is still running; no PDF was made from \"%1\".").arg(run.source);
}

bool collect(const Prepared &run, QProcess &office, QByteArray &pdf, QString &error)
{
    QFile result(run.output);
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0 || !result.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("LibreOffice could not make the PDF of \"%1\" (exit code %2): %3")
                    .arg(run.source)
                    .arg(office.exitCode())
                    .arg(QString::fromLocal8Bit(office.readAll()).trimmed());
        return false;
    }
    // A zero exit code alone is not taken as success; the file must also begin with the PDF mark.
    // `pdf` is filled before that test, so callers must go by the return value and not by its
    // content.
    pdf = result.readAll();
    if (!pdf.startsWith("%PDF")) {
        error = QStringLiteral("LibreOffice wrote no valid PDF for \"%1\".").arg(run.source);
        return false;
    }
    return true;
}

bool write_pdf(const QByteArray &pdf, const QString &path, QString &error)
{
    QSaveFile out(path);
    // Without this, QSaveFile may write straight into the target when it cannot create its
    // temporary file, and a failure could then leave half a PDF.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        error = QStringLiteral("Cannot write the PDF \"%1\": %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

} // namespace report::office_run
