/*
 * Adds the part data fields to the results page and connects the menu entries for the I/O status
 * and about windows. The small handlers below take events from message boxes, the scanner and the
 * I/O window and mostly just store them: as a text, a flag or a request, or as a call to the link.
 * The windows they show may be absent, so their pointers are tested first.
 */
#include "app/main_window.h"
#include "core/ui/part_data_controls.h"
#include "parameters/ui/form_about.h"
#include "parameters/ui/form_dio.h"
#include "app/station_windows.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <array>

void TForm1::build_dialog_controls()
{
    QWidget *results_page = ui.TabSheet2;
    // The first edit serves as the mark that the fields exist, so a repeated call adds no second
    // set.
    if (results_page && !ui.part_data_edits[0]) {
        // The part data sit below the results grid: the page's column layout
        // ends with them, and the grid goes above (inserted at the top).
        auto *page = qobject_cast<QBoxLayout *>(results_page->layout());
        // A page with some other kind of layout is left alone, without part data fields.
        if (!page && !results_page->layout()) {
            page = new QVBoxLayout(results_page);
            page->addStretch(1);
        }
        if (page) {
            auto *grid = new QGridLayout;
            grid->setColumnMinimumWidth(0, 155);
            grid->setColumnMinimumWidth(2, 155);
            grid->setColumnStretch(1, 1);
            grid->setColumnStretch(3, 1);
            for (size_t i = 0; i < part_data_controls.size(); ++i) {
                const PartDataControl &c = part_data_controls[i];
                auto *label = new QLabel(QString::fromLatin1(c.caption), results_page);
                label->setObjectName(QString::fromLatin1(c.label_name));
                auto *edit = new QLineEdit(results_page);
                edit->setObjectName(QString::fromLatin1(c.edit_name));
                // Each entry takes two grid columns, caption then edit: column 1 lands in grid
                // columns 2 and 3.
                grid->addWidget(label, c.line, c.column * 2);
                grid->addWidget(edit, c.line, c.column * 2 + 1);
                ui.part_data_labels[i] = label;
                ui.part_data_edits[i] = edit;
            }
            page->addLayout(grid);
        }
    }
    connect(ui.About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(ui.IOStatus1, &QAction::triggered, this, &TForm1::IOStatus1Click);
}

void TForm1::message_box_shown(const QString &text) { disp_message = text; }

void TForm1::message_box_closed() { disp_message.clear(); }

void TForm1::part_data_scanned(int item, const QString &text)
{
    // In the order of part_data_controls.
    static constexpr std::array<bool TForm1::*, 4> scanned_flags{&TForm1::scanned_toolno, &TForm1::scanned_toolname,
                                                                 &TForm1::scanned_batch, &TForm1::scanned_comment};
    // Item numbers outside 0 to 3 are ignored, as they would index past the flags.
    if (item < 0 || item >= int(scanned_flags.size()))
        return;
    if (QLineEdit *edit = ui.part_data_edits[size_t(item)])
        edit->setText(text);
    this->*scanned_flags[size_t(item)] = true;
}

void TForm1::error_clear_requested() { error_clear_request = true; }

void TForm1::digital_input_toggled(int bit) { link.toggle_digital_input(bit); }

void TForm1::IOStatus1Click()
{
    if (!form_dio)
        return;
    if (form_dio->isVisible())
        form_dio->close();
    else
        form_dio->show();
}

void TForm1::About1Click()
{
    if (form_about)
        form_about->show();
}
