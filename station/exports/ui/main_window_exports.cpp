/*
 * Links the main window to the writer that stores results in a database. A status bar label counts
 * the rows still waiting, and a message box tells of a failed write. setup_exports has to run
 * first, as it creates the writer and the label the other methods use. open_results_database then
 * passes the connection settings on and opens the queue, and write_results_database passes them
 * again with each record.
 */
#include "core/ui/main_window.h"

#include "exports/database/results_database.h"

#include <QMessageBox>
#include <QStatusBar>

namespace {

const QString database_error_text = QStringLiteral("Error writing to database!");
const QString database_kept_text =
    QStringLiteral("The results wait on this computer and are written as soon as the database answers.");

} // namespace

void TForm1::setup_exports()
{
    database_writer = new Tform_database(this);
    database_waiting_label_ = new QLabel(this);
    database_waiting_label_->setObjectName(QStringLiteral("database_waiting"));
    database_waiting_label_->hide();
    if (auto *bar = findChild<QStatusBar *>(QStringLiteral("StatusBar1")))
        bar->addPermanentWidget(database_waiting_label_);
    connect(database_writer, &Tform_database::waiting_rows_changed, this, &TForm1::show_database_waiting);
    // One notice per outage, never a box the result handling waits for: the
    // rows are kept and the writer goes on trying.
    connect(database_writer, &Tform_database::write_failed, this, [this](const QString &error) {
        // A writer that keeps trying can fail many times in a row; while database_notice_ is set,
        // further failures open no second box.
        if (database_notice_)
            return;
        auto *box = new QMessageBox(QMessageBox::NoIcon, QString(),
                                    database_error_text + "\n" + error + "\n" + database_kept_text, QMessageBox::Ok,
                                    this);
        box->setObjectName(QStringLiteral("database_message"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        database_notice_ = box;
    });
}

// With 3 rows the label reads "Database: 3 waiting"; at 0 it disappears from the status bar.
void TForm1::show_database_waiting(int count)
{
    database_waiting_label_->setText(QStringLiteral("Database: %1 waiting").arg(count));
    database_waiting_label_->setVisible(count > 0);
}

void TForm1::open_results_database()
{
    database_writer->init(results_database_type, results_database_server, results_database_port,
                          results_database_name, results_database_username, results_database_password);
    // Comes after init, so the connection settings are in place when the queue opens.
    database_writer->open_queue();
}

void TForm1::write_results_database(const database_results_type &record)
{
    // The settings as they are now take effect with this row.
    database_writer->init(results_database_type, results_database_server, results_database_port,
                          results_database_name, results_database_username, results_database_password);
    database_writer->add_result(record);
}

void TForm1::btnqdasClick() {}
