/*
 * Lays out the about box and fills in its title line each time it is shown. The constructor
 * creates the labels empty, so the program name and the edition lines can be set from outside
 * afterwards. The OK button first looks at the held keys, may run the language file writer, and
 * then closes the window.
 */
#include "parameters/ui/form_about.h"

#include "core/program_version.h"
#include "parameters/ui/picture_box.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tform_about::Tform_about(QWidget *parent)
    : StationDialog(QStringLiteral("form_about"), StaysOnTop | CentreOnMain, parent)
{
    setWindowTitle(QStringLiteral("About"));
    setModal(false);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    Image1 = new PictureBox(QStringLiteral("Image1"), this);
    Image1->setMinimumHeight(120);
    layout->addWidget(Image1);
    xLabel1 = new QLabel(this);
    xLabel1->setObjectName(QStringLiteral("xLabel1"));
    xLabel1->setAlignment(Qt::AlignCenter);
    QFont title = xLabel1->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 3);
    xLabel1->setFont(title);
    layout->addWidget(xLabel1);
    for (size_t i = 0; i < edition_lines.size(); ++i) {
        auto *line = new QLabel(this);
        // The object names run from xLabel2 to xLabel8, matching the numbers that xLabel(n)
        // accepts.
        line->setObjectName(QStringLiteral("xLabel%1").arg(i + 2));
        line->setAlignment(Qt::AlignCenter);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        edition_lines[i] = line;
        layout->addWidget(line);
    }
    Button1 = add_centred_default_button(layout, QStringLiteral("Button1"), QStringLiteral("OK"));
    connect(Button1, &QPushButton::clicked, this, &Tform_about::Button1Click);

    // Qt cannot tell the left Shift key from the right one: either counts.
    keyboard_modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    setMinimumWidth(580);
}

// The title is composed before the base class handles the event, so a program name set after
// construction still appears.
void Tform_about::showEvent(QShowEvent *e)
{
    FormShow();
    StationDialog::showEvent(e);
}

void Tform_about::FormShow()
{
    xLabel1->setText(program_name + " " + PRG_VERSION);
}

void Tform_about::Button1Click()
{
    // Both hooks may be empty: without a key source no key counts as held, and without a writer OK
    // just closes.
    const Qt::KeyboardModifiers held = keyboard_modifiers ? keyboard_modifiers() : Qt::NoModifier;
    if (held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier) && write_master_language_file)
        write_master_language_file();
    close();
}
