#include "parameters/ui/form_scan.h"

#include "core/ui/main_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {

struct ScanItem {
    const char *label;         // caption label on the main window's Results page
    const char *default_label; // its caption before a language file changes it
    const char *edit;          // part-data edit on the main window
    bool TForm1::*flag;
};

constexpr std::array<ScanItem, 4> scan_items{{
    {"lb_result_partno", "Part- / Tool-No.: ", "ed_result_partno", &TForm1::scanned_toolno},
    {"lb_result_Partname", "Part-/Tool name: ", "ed_result_partname", &TForm1::scanned_toolname},
    {"lb_result_batch", "Batch:", "ed_result_batch", &TForm1::scanned_batch},
    {"lb_result_comment", "Comment:", "ed_result_comment", &TForm1::scanned_comment},
}};

const ScanItem *scan_item(int item)
{
    return (item >= 0 && item < int(scan_items.size())) ? &scan_items[size_t(item)] : nullptr;
}

} // namespace

TForm_scan::TForm_scan(QWidget *parent) : StationDialog(QStringLiteral("Form_scan"), CentreOnMain, parent)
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
        const QLabel *label = Form1 ? Form1->findChild<QLabel *>(QString::fromLatin1(s->label)) : nullptr;
        caption = label ? label->text() : QString::fromLatin1(s->default_label);
    }
    Label1->setText(caption);
    Edit1->clear();
    Edit1->setFocus();
}

void TForm_scan::OKClick()
{
    // An item number outside the four part-data items has no edit to fill.
    if (const ScanItem *s = scan_item(item); s && Form1) {
        if (auto *edit = Form1->findChild<QLineEdit *>(QString::fromLatin1(s->edit)))
            edit->setText(Edit1->text());
        Form1->*(s->flag) = true;
    }
    close();
}
