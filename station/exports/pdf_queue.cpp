#include "exports/pdf_queue.h"

#include "exports/export_file_names.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

PdfQueue::PdfQueue(QObject *parent) : QObject(parent)
{
    connect(&job_, &report::PdfJob::finished, this, [this](bool ok, const QString &error) {
        Item done = std::move(current_);
        busy_ = false;
        // The next conversion starts before this one's caller reacts, so a
        // message box it opens does not hold up the rest.
        next();
        if (done.done)
            done.done(ok, done.pdf, error);
    });
}

void PdfQueue::add(const QString &workbook_path, Done done)
{
    waiting_.push_back({workbook_path, pdf_path_beside(workbook_path), std::move(done)});
    if (!busy_)
        next();
}

void PdfQueue::next()
{
    while (!busy_ && !waiting_.empty()) {
        Item item = std::move(waiting_.front());
        waiting_.pop_front();
        job_.set_program(program);
        job_.set_time_limit(time_limit);
        QString error;
        if (job_.start(item.workbook, item.pdf, error)) {
            current_ = std::move(item);
            busy_ = true;
            return;
        }
        // Reported from the event loop like every other ending.
        QTimer::singleShot(0, this, [done = std::move(item.done), pdf = item.pdf, error] {
            if (done)
                done(false, pdf, error);
        });
    }
}

PdfQueue &station_pdf_queue()
{
    static QPointer<PdfQueue> queue;
    if (!queue)
        queue = new PdfQueue(QCoreApplication::instance());
    return *queue;
}
