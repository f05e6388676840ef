#pragma once

#include "exports/report/office_run.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLockFile;
class QProcess;
class QTimer;

// The PDF of a written workbook's first sheet, made by LibreOffice while the
// event loop goes on (the station's tick keeps reading the sensor meanwhile).
// `finished` comes once per started job, from the event loop.
namespace report {

class PdfJob : public QObject {
    Q_OBJECT
public:
    explicit PdfJob(QObject *parent = nullptr);
    ~PdfJob() override; // a LibreOffice still running is ended

    void set_program(const QString &program) { program_ = program; }
    void set_time_limit(std::chrono::milliseconds limit) { limit_ = limit; }

    // Opens `workbook_path`, makes sheet 1 active and starts the conversion
    // into `pdf_path` (written through a temporary file: a failure leaves no
    // partial PDF). False with `error` when it cannot start; then no
    // `finished` follows.
    bool start(const QString &workbook_path, const QString &pdf_path, QString &error);
    bool running() const { return running_; }

signals:
    void finished(bool ok, const QString &error);

private:
    void try_lock();
    void launch();
    void office_ended();
    void time_out();
    void finish(bool ok, const QString &error);

    QString program_;
    std::chrono::milliseconds limit_{std::chrono::seconds(60)};
    office_run::Prepared run_;
    QString pdf_path_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QProcess> office_;
    QTimer *deadline_ = nullptr;
    QTimer *lock_retry_ = nullptr;
    bool running_ = false;
};

} // namespace report
