/*
 * Runs one LibreOffice conversion at a time without blocking the event loop. start prepares the
 * run and begins trying for the profile lock; once try_lock gets it, launch starts the process,
 * and the process's signals or the deadline timer lead to finish. running_ guards these steps, so
 * a late signal after the end does nothing. finish releases the lock, process and work folder
 * before it reports the outcome.
 */
#include "exports/report/pdf_job.h"

#include "exports/report/workbook.h"

#include <QLockFile>
#include <QProcess>
#include <QTimer>

namespace report {

PdfJob::PdfJob(QObject *parent) : QObject(parent)
{
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &PdfJob::time_out);
    lock_retry_ = new QTimer(this);
    lock_retry_->setInterval(200);
    connect(lock_retry_, &QTimer::timeout, this, &PdfJob::try_lock);
}

PdfJob::~PdfJob()
{
    // Disconnected first, because waitForFinished emits the process's signals and would otherwise
    // call office_ended on an object being destroyed.
    if (office_ && office_->state() != QProcess::NotRunning) {
        office_->disconnect(this);
        office_run::kill_group(*office_);
        office_->waitForFinished(5000);
    }
}

bool PdfJob::start(const QString &workbook_path, const QString &pdf_path, QString &error)
{
    if (running_) {
        error = QStringLiteral("A PDF is being made already.");
        return false;
    }
    Workbook book;
    if (!book.open(workbook_path) || !book.set_active_sheet(1)) {
        error = book.error_text();
        return false;
    }
    run_ = {};
    if (!office_run::prepare(book, program_, run_, error))
        return false;
    pdf_path_ = pdf_path;
    running_ = true;
    // Started before the lock is tried, so the limit covers waiting for the lock and converting
    // together.
    deadline_->start(int(limit_.count()));
    lock_ = std::make_unique<QLockFile>(run_.lock_path);
    // The lock counts as stale only one minute after the limit: 60000 + 60000 = 120000 ms by
    // default.
    lock_->setStaleLockTime(int(limit_.count()) + 60000);
    try_lock();
    return true;
}

// One LibreOffice at a time per profile folder: a second one would hand its
// work to the first and return at once. Another station's conversion is
// waited for without blocking, up to the time limit.
void PdfJob::try_lock()
{
    // A retry tick that comes after the job ended or the process was created must not launch a
    // second one.
    if (!running_ || office_)
        return;
    if (!lock_->tryLock(0)) {
        lock_retry_->start();
        return;
    }
    lock_retry_->stop();
    launch();
}

void PdfJob::launch()
{
    office_ = std::make_unique<QProcess>();
    connect(office_.get(), &QProcess::finished, this, &PdfJob::office_ended);
    // A program that fails to start emits no `finished`, so this case ends the job here. Other
    // errors are left to the finished signal or the deadline.
    connect(office_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(false, QStringLiteral("LibreOffice (%1) could not be started: %2").arg(run_.program, office_->errorString()));
    });
    office_run::start_in_own_group(*office_, run_);
}

void PdfJob::office_ended()
{
    if (!running_)
        return;
    QByteArray pdf;
    QString error;
    const bool ok = office_run::collect(run_, *office_, pdf, error) && office_run::write_pdf(pdf, pdf_path_, error);
    finish(ok, error);
}

void PdfJob::time_out()
{
    if (!running_)
        return;
    if (office_ && office_->state() != QProcess::NotRunning) {
        office_->disconnect(this);
        office_run::kill_group(*office_);
        office_->waitForFinished(5000);
    }
    // A retry timer still running means the lock was never obtained, so the message blames the
    // other conversion. It has to be read before finish, which stops the timer.
    finish(false, lock_retry_->isActive() ? office_run::busy_error(run_) : office_run::time_out_error(run_, limit_));
}

void PdfJob::finish(bool ok, const QString &error)
{
    if (!running_)
        return;
    // Cleared first, so that a second call returns at once. The signal comes last, when the state
    // is already reset, so a slot may start the next job directly.
    running_ = false;
    deadline_->stop();
    lock_retry_->stop();
    if (lock_)
        lock_->unlock();
    lock_.reset();
    // The process object may be the sender of this call: it goes later.
    if (office_)
        office_.release()->deleteLater();
    run_ = {};
    emit finished(ok, error);
}

} // namespace report
