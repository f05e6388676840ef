/*
 * Joins the main window to the results database and to the Q-DAS export. setup_exports makes the
 * export button and the status bar label, then connects the database writer's signals, so it has
 * to run before show_database_waiting can use the label. Writer problems share the one notice in
 * database_notice_, so a later problem reuses or leaves an open box instead of stacking another.
 * btnqdasClick gathers the header from the window and the settings, hands it to the exporter with
 * the results table and turns the outcome into a message.
 */
#include "app/main_window.h"
#include "exports/qdas/qdas_file.h"

#include "core/texts/message_texts.h"
#include "core/ui/message_box.h"
#include "core/database/results_database.h"
#include "exports/qdas/qdas_export.h"
#include "parameters/edition_branding.h"
#include "parameters/ui/form_about.h"
#include "app/station_windows.h"

#include <QBoxLayout>
#include <QDir>
#include <QPushButton>

#include <QMessageBox>
#include <QStatusBar>

namespace {

const QString database_error_text = QStringLiteral("Error writing to database!");
const QString database_refused_text =
    QStringLiteral("The database refused a result:\n%1\nIt is kept in %2; the results after it are written.");
const QString database_kept_text =
    QStringLiteral("The results wait on this computer and are written as soon as the database answers.");

} // namespace

void TForm1::setup_exports()
{
    // The Q-DAS button beside the results page's buttons; the connect
    // command enables it.
    if (QPushButton *clear = ui.btnclear; clear && ui.results_button_row) {
        auto *qdas = new QPushButton(QStringLiteral("Q-DAS"), clear->parentWidget());
        qdas->setObjectName(QStringLiteral("btnqdas"));
        ui.btnqdas = qdas;
        qdas->setEnabled(false);
        // Inserted directly after btnclear. If btnclear were not in this row, indexOf would give
        // -1 and the button would land at position 0.
        ui.results_button_row->insertWidget(ui.results_button_row->indexOf(clear) + 1, qdas);
        connect(qdas, &QPushButton::clicked, this, &TForm1::btnqdasClick);
    }

    database_waiting_label_ = new QLabel(this);
    database_waiting_label_->setObjectName(QStringLiteral("database_waiting"));
    database_waiting_label_->hide();
    ui.StatusBar1->addPermanentWidget(database_waiting_label_);
    connect(database_writer, &Tform_database::waiting_rows_changed, this, &TForm1::show_database_waiting);
    // One notice per outage, never a box the result handling waits for: the
    // rows are kept and the writer goes on trying.
    connect(database_writer, &Tform_database::write_failed, this, [this](const QString &error) {
        // The notice is shared with the two handlers below, so an open box about a refused row or
        // a queue failure also keeps this one from appearing.
        if (database_notice_)
            return;
        database_notice_ =
            open_message_box(this, database_error_text + "\n" + error + "\n" + database_kept_text, "database_message");
    });
    connect(database_writer, &Tform_database::row_refused, this, [this](const QString &error, const QString &file) {
        // Both markers are filled in one call. Chained calls would search the error text for
        // markers again, and a "%2" inside it would be replaced by the path.
        const QString text = database_refused_text.arg(error, QDir::toNativeSeparators(file));
        if (auto *open = qobject_cast<QMessageBox *>(database_notice_.data())) {
            // The newest refusal replaces the text of the open notice, including an outage text
            // shown before it.
            open->setText(text);
            open->raise();
            return;
        }
        database_notice_ = open_message_box(this, text, "database_message");
    });
    // Results that cannot be kept on this computer are told in the same
    // notice: an open one gets the text below what it says already.
    connect(database_writer, &Tform_database::queue_failed, this, [this](const QString &error) {
        if (auto *open = qobject_cast<QMessageBox *>(database_notice_.data())) {
            open->setText(open->text() + "\n\n" + error);
            open->raise();
            return;
        }
        database_notice_ = open_message_box(this, error, "database_message");
    });
}

// With a count of 3 the label reads "Database: 3 waiting"; a count of 0 hides it, so an idle
// database takes no room in the status bar.
void TForm1::show_database_waiting(int count)
{
    database_waiting_label_->setText(QStringLiteral("Database: %1 waiting").arg(count));
    database_waiting_label_->setVisible(count > 0);
}

void TForm1::open_results_database() { result_handler.open_database(); }

void TForm1::apply_results_database_settings() { result_handler.apply_database_settings(); }

// Builds the header anew for each export from what the window shows at that moment. Labels that do
// not exist leave their fields as QdasHeader initialises them.
QdasHeader TForm1::qdas_header()
{
    QdasHeader h;
    const PartData part = part_data();
    h.part_number = part.partno;
    h.part_name = part.partname;
    h.comment = part.comment;
    h.batch = part.batch;
    // Index 1 is the second line of the about texts. It comes from the about form while that
    // exists, else from the default branding, so an export does not depend on the form.
    h.company = form_about ? form_about->edition_lines[1]->text() : edition_branding(DEFAULT_VENDOR).about_lines[1];
    if (const QLabel *label = ui.xlb_sensor_type)
        h.sensor_type = label->text();
    if (const QLabel *label = ui.xlb_serial)
        h.serial = label->text();
    // Comes before the two limits are formatted, because torque_scale turns their raw values into
    // text.
    update_torque_range();
    h.window1_min = torque_scale.get_torque_string(params[3].Value);
    h.window1_max = torque_scale.get_torque_string(params[4].Value);
    h.unit_string = unit_string;
    h.ext_unit_string = live.ext.unit_string;
    h.ext_digits = live.ext.digits;
    h.selection = settings.qs_config;
    return h;
}

void TForm1::btnqdasClick()
{
    auto show = [this](const QString &text) { open_message_box(this, text, "qdas_message", Qt::WindowModal); };
    // Answered before an exporter is set up; the no_data outcome below gives the same message.
    if (!results.table.holds_results()) {
        show(Messages[6]);
        return;
    }
    // A fresh exporter takes over path, comment and format with each click, so changed settings
    // count from the next export on.
    Tform_qs qs;
    qs.qs_path = settings.qs_path;
    qs.qs_comment = settings.qs_comment;
    qs.qs_format = settings.qs_format;
    const Tform_qs::Outcome out = qs.export_values(qdas_header(), results.table);
    // There is no default branch: a new outcome kind needs its own case, or the click ends without
    // an answer to the operator.
    switch (out.kind) {
    case Tform_qs::Outcome::Kind::no_data:
        show(Messages[6]);
        break;
    case Tform_qs::Outcome::Kind::invalid_part_number:
        show(Messages[36]);
        break;
    case Tform_qs::Outcome::Kind::failed:
        show(Messages[9]);
        break;
    case Tform_qs::Outcome::Kind::exported:
        show(out.file_name + " " + Messages[35]);
        break;
    }
}
