/*
 * Shows eight output and eight input bits as lamps and reports clicks on the input lamps. Status
 * bits come in through show_outputs and show_inputs, which recolour the lamps. A click takes the
 * other way: the lamp emits clicked, the window works out the bit from the lamp's name and emits
 * input_toggled. The click does not change the lamp itself; its colour follows the next call of
 * show_inputs.
 */
#include "parameters/ui/form_dio.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

DioLamp::DioLamp(const QString &name, int bit, QWidget *parent) : QFrame(parent), bit_(bit)
{
    setObjectName(name);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setFixedSize(28, 28);
    setAutoFillBackground(true);
    set_lit(false);
}

QColor DioLamp::lit_color() { return QColor(0x00, 0xFF, 0x00); }
QColor DioLamp::unlit_color() { return QColor(0xA0, 0xA0, 0xA4); }

void DioLamp::set_lit(bool lit)
{
    // Every status record sets every lamp; the palette changes only with the lamp.
    const QColor colour = lit ? lit_color() : unlit_color();
    // The colour is compared as well because `lit_` already starts as false: without that test the
    // constructor's set_lit(false) would return early and leave the default background.
    if (lit == lit_ && palette().color(QPalette::Window) == colour)
        return;
    lit_ = lit;
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

void DioLamp::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, QString::number(bit_));
}

void DioLamp::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the lamp does not count, so a press can be cancelled by dragging the mouse
    // away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(e);
}

namespace {

QGroupBox *lamp_group(const char *name, const char *caption, const char *prefix, std::array<DioLamp *, 8> &lamps,
                      QWidget *parent)
{
    auto *group = new QGroupBox(QString::fromLatin1(caption), parent);
    group->setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(group);
    // Bit 7 at the left down to bit 0 at the right, as the bits are written.
    for (int bit = 7; bit >= 0; --bit) {
        // Lamps are stored under their bit number although they are created from left to right, so
        // lamps[0] is the rightmost one. The name must end in the bit digit, since pn_inClick
        // reads it back.
        lamps[size_t(bit)] = new DioLamp(QString::fromLatin1(prefix) + QString::number(bit), bit, group);
        row->addWidget(lamps[size_t(bit)]);
    }
    return group;
}

} // namespace

Tform_dio::Tform_dio(QWidget *parent) : StationDialog(QStringLiteral("form_dio"), StaysOnTop | CentreOnMain, parent)
{
    setWindowTitle(QStringLiteral("Digital I/O"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lamp_group("GroupBox1", "Digital outputs", "pn_out", pn_out, this));
    layout->addWidget(lamp_group("GroupBox2", "Digital inputs", "pn_in", pn_in, this));
    btnclose = new QPushButton(QStringLiteral("Close"), this);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnclose);
    layout->addLayout(buttons);
    // Output lamps are left unconnected, so clicking them has no effect.
    for (DioLamp *lamp : pn_in)
        connect(lamp, &DioLamp::clicked, this, [this, lamp] { pn_inClick(lamp); });
    connect(btnclose, &QPushButton::clicked, this, &Tform_dio::btncloseClick);
}

void Tform_dio::show_outputs(unsigned bits)
{
    // Bits above 7 are ignored; a value of 5 lights lamps 0 and 2 and turns the others off.
    for (int bit = 0; bit < 8; ++bit)
        pn_out[size_t(bit)]->set_lit(bits & (1u << bit));
}

void Tform_dio::show_inputs(unsigned bits)
{
    for (int bit = 0; bit < 8; ++bit)
        pn_in[size_t(bit)]->set_lit(bits & (1u << bit));
}

void Tform_dio::pn_inClick(QObject *sender)
{
    if (!sender)
        return;
    const QString name = sender->objectName();
    // "pn_in3" gives 3. An empty name or one that does not end in a digit gives -1 and is dropped
    // below.
    const int bit = name.isEmpty() ? -1 : name.back().digitValue();
    if (bit < 0 || bit > 7)
        return;
    emit input_toggled(bit);
}

void Tform_dio::btncloseClick() { close(); }
