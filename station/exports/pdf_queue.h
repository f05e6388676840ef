#pragma once

#include "exports/report/pdf_job.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>

// The PDFs the exports ask for, made one after the other without holding up
// the station: an export writes its spreadsheet, hands it in here and goes
// on; LibreOffice runs while the tick keeps reading the sensor.
class PdfQueue : public QObject {
    Q_OBJECT
public:
    // Called once per added workbook, from the event loop.
    using Done = std::function<void(bool ok, const QString &pdf_path, const QString &error)>;

    explicit PdfQueue(QObject *parent = nullptr);

    // The PDF is the workbook's path with ".pdf".
    void add(const QString &workbook_path, Done done);
    // Workbooks not yet converted, the one in conversion included.
    int pending() const { return int(waiting_.size()) + (busy_ ? 1 : 0); }

    // LibreOffice's program (empty: found on the search path) and how long
    // one conversion may take.
    QString program;
    std::chrono::milliseconds time_limit{std::chrono::seconds(60)};

private:
    struct Item {
        QString workbook, pdf;
        Done done;
    };
    void next();

    std::deque<Item> waiting_;
    report::PdfJob job_;
    Item current_;
    bool busy_ = false;
};

// The station's one queue (created on first use, owned by the application).
PdfQueue &station_pdf_queue();
