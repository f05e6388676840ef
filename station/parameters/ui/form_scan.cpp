#include "parameters/ui/form_scan.h"

#include "core/ui/main_window_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {

// Item n is the main window's part-data field n (caption label and edit on
// its Results page, in the order of part_data_controls).
struct ScanItem {
    size_t part_data;          // index into the window's part-data controls
    const char *default_label; // the caption before a language file changes it
};

constexpr std::array<ScanItem, 4> scan_items{{
    {0, "Part- / Tool-No.: "},
    {1, "Part-/Tool name: "},
    {2, "Batch:"},
    {3, "Comment:"},
}};

const ScanItem *scan_item(int item)
{
    return (item >= 0 && item < int(scan_items.size())) ? &scan_items[size_t(item)] : nullptr;
}

} // namespace

TForm_scan::TForm_scan(const MainWindowControls &main_window, QWidget *parent)
    : StationDialog(QStringLiteral("Form_scan"), CentreOnMain, parent), main_window_controls_(main_window)
{
    setWindowTitle(QStringLiteral("Scan"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    OK->setAutoDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    layout->addLayout(buttons);
    connect(OK, &QPushButton::clicked, this, &TForm_scan::OKClick);
    resize(360, 110);
}

void TForm_scan::showEvent(QShowEvent *e)
{
    FormShow();
    StationDialog::showEvent(e);
}

void TForm_scan::FormShow()
{
    QString caption;
    if (const ScanItem *s = scan_item(item)) {
        // The main window's current caption, so a language file changes it too.
        const QLabel *label = main_window_controls_.part_data_labels[s->part_data];
        caption = label ? label->text() : QString::fromLatin1(s->default_label);
    }
    Label1->setText(caption);
    Edit1->clear();
    Edit1->setFocus();
}

void TForm_scan::OKClick()
{
    // An item number outside the four part-data items has no edit to fill.
    if (scan_item(item))
        emit part_data_entered(item, Edit1->text());
    close();
}
