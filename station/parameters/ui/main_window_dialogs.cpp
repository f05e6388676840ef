#include "core/ui/main_window.h"
#include "parameters/ui/form_about.h"
#include "parameters/ui/form_dio.h"
#include "parameters/ui/station_windows.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <array>

namespace {

struct PartDataControl {
    const char *label_name;
    const char *caption;
    const char *edit_name;
    int column; // 0 left half, 1 right half of the Results page
    int line;
};

// The four part-data edits of the Results page and their captions. The
// resize rule of the main window places them below the results grid; until
// then they sit at these design positions.
constexpr std::array<PartDataControl, 4> part_data_controls{{
    {"lb_result_partno", "Part- / Tool-No.: ", "ed_result_partno", 0, 0},
    {"lb_result_Partname", "Part-/Tool name: ", "ed_result_partname", 0, 1},
    {"lb_result_batch", "Batch:", "ed_result_batch", 1, 0},
    {"lb_result_comment", "Comment:", "ed_result_comment", 1, 1},
}};

} // namespace

void TForm1::build_dialog_controls()
{
    if (auto *results = findChild<QWidget *>(QStringLiteral("TabSheet2"));
        results && !findChild<QLineEdit *>(QString::fromLatin1(part_data_controls[0].edit_name))) {
        for (const PartDataControl &c : part_data_controls) {
            const int left = 8 + c.column * 460;
            const int top = 12 + c.line * 26;
            auto *label = new QLabel(QString::fromLatin1(c.caption), results);
            label->setObjectName(QString::fromLatin1(c.label_name));
            label->setGeometry(left, top, 155, 20);
            auto *edit = new QLineEdit(results);
            edit->setObjectName(QString::fromLatin1(c.edit_name));
            edit->setGeometry(left + 161, top - 3, 270, 24);
        }
    }
    if (auto *about = findChild<QAction *>(QStringLiteral("About1")))
        connect(about, &QAction::triggered, this, &TForm1::About1Click);
    if (auto *io_status = findChild<QAction *>(QStringLiteral("IOStatus1")))
        connect(io_status, &QAction::triggered, this, &TForm1::IOStatus1Click);
}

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
