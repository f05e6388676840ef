#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class QProcess;
class QTemporaryDir;

// The steps of one LibreOffice run that turns the active sheet of a workbook
// into a PDF, shared by the waiting PdfWriter and the PdfJob that lets the
// event loop run meanwhile.
namespace report {
class Workbook;
}

namespace report::office_run {

struct Prepared {
    std::shared_ptr<QTemporaryDir> work; // input and output of the run; removed with the last copy
    QString source;                      // the workbook's path, for messages
    QString program;
    QStringList arguments;
    QString output;                      // the PDF LibreOffice writes
    QString lock_path;                   // one LibreOffice at a time per profile folder
};

// Writes the active sheet into a private work folder and builds the command.
bool prepare(report::Workbook &workbook, const QString &program_setting, Prepared &run, QString &error);
// LibreOffice in a process group of its own, so that a time-out ends its
// child processes too.
void start_in_own_group(QProcess &office, const Prepared &run);
void kill_group(QProcess &office);
QString time_out_error(const Prepared &run, std::chrono::milliseconds limit);
QString busy_error(const Prepared &run);
// After LibreOffice ended: the PDF it wrote, or the reason there is none.
bool collect(const Prepared &run, QProcess &office, QByteArray &pdf, QString &error);
// Writes through a temporary file beside `path`: a failure leaves no partial file.
bool write_pdf(const QByteArray &pdf, const QString &path, QString &error);

} // namespace report::office_run
