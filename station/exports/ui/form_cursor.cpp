/*
 * Reads out one curve point in a small tool window and moves it by button, keypad key, check box
 * or a pick passed in from outside. The position and the choice of curve live in `cursor`, while
 * chart, view and unit texts come through source_, so attach() has to run before real values can
 * show. A step changes the position, get_values() re-reads the point, showCursor() writes the
 * labels and a signal asks for the repaint. Since get_values() may close the window, its callers
 * test isVisible() before they go on.
 */
#include "exports/ui/form_cursor.h"

#include "core/curves/chart_series.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QLabel *value_label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A label paints no background of its own unless this is set; without it the white palette
    // colour below would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setMinimumWidth(140);
    return l;
}

} // namespace

Tform_cursor::Tform_cursor(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("form_cursor"));
    setWindowTitle(QStringLiteral("Cursor"));
    auto *grid = new QGridLayout(this);
    // Paired by position with values[] below: the caption of row r belongs to values[r], so both
    // arrays must keep the same order.
    const std::pair<const char *, const char *> rows[] = {
        {"Label1", "Torque:"}, {"Label2", "Time:"}, {"Label3", "Angle:"}, {"Label4", "Speed:"}, {"Label5", "Power:"}};
    lb_y = value_label(this, "lb_y");
    lb_time = value_label(this, "lb_time");
    lb_angle = value_label(this, "lb_angle");
    lb_speed = value_label(this, "lb_speed");
    lb_power = value_label(this, "lb_power");
    QLabel *values[] = {lb_y, lb_time, lb_angle, lb_speed, lb_power};
    for (int r = 0; r < 5; ++r) {
        auto *caption = new QLabel(QString::fromLatin1(rows[r].second), this);
        caption->setObjectName(QString::fromLatin1(rows[r].first));
        grid->addWidget(caption, r, 0);
        grid->addWidget(values[r], r, 1, 1, 2);
    }
    bd = new QPushButton(QStringLiteral("<"), this);
    bd->setObjectName(QStringLiteral("bd"));
    bu = new QPushButton(QStringLiteral(">"), this);
    bu->setObjectName(QStringLiteral("bu"));
    cb_stored = new QCheckBox(QStringLiteral("Stored Curve Cursor"), this);
    cb_stored->setObjectName(QStringLiteral("cb_stored"));
    grid->addWidget(bd, 5, 1);
    grid->addWidget(bu, 5, 2);
    grid->addWidget(cb_stored, 6, 0, 1, 3);
    // The window's keys (+ and - of the keypad) must reach it, not a button.
    for (QWidget *w : std::initializer_list<QWidget *>{bd, bu, cb_stored})
        w->setFocusPolicy(Qt::NoFocus);
    connect(bd, &QPushButton::clicked, this, &Tform_cursor::bdClick);
    connect(bu, &QPushButton::clicked, this, &Tform_cursor::buClick);
    connect(cb_stored, &QCheckBox::toggled, this, &Tform_cursor::cb_storedClick);
    // The dialog keeps to its size hint: the operator cannot resize it, and it grows by itself
    // when a value text gets wider than its label.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void Tform_cursor::attach(Source source) { source_ = std::move(source); }

// Re-reads the point at the cursor's position from the chart; without a view function a default
// CursorView is used. On failure the window closes, which runs hideEvent() before this returns.
void Tform_cursor::get_values()
{
    if (!source_.chart)
        return;
    if (!cursor.get_values(*source_.chart, source_.view ? source_.view() : CursorView{}))
        close(); // the followed curve no longer holds the point
}

void Tform_cursor::showCursor()
{
    // Without an attached text function the plain number stands in, and the unit stays empty.
    const QString torque = source_.torque_text ? source_.torque_text(cursor.y, cursor.stored) : QString::number(cursor.y);
    const CursorTexts t = cursor_texts(cursor, torque, source_.unit_string ? source_.unit_string() : QString());
    lb_y->setText(t.y);
    lb_time->setText(t.time);
    lb_angle->setText(t.angle);
    lb_speed->setText(t.speed);
    lb_power->setText(t.power);
}

// Shared end of both step buttons: at the end of a curve, when the cursor did not move, neither
// labels nor chart are touched.
void Tform_cursor::step_done(bool moved)
{
    if (!moved)
        return;
    get_values();
    if (isVisible()) {
        showCursor();
        emit chart_repaint_requested();
    }
}

void Tform_cursor::bdClick() { step_done(cursor.step_back()); }

void Tform_cursor::buClick() { step_done(source_.chart && cursor.step_forward(*source_.chart)); }

// Runs on each toggle of the box, by the operator or by setChecked(). click_running_ stops the
// nested call that setting the box back would cause, so one click switches the curve once.
void Tform_cursor::cb_storedClick()
{
    if (click_running_ || !source_.chart)
        return;
    click_running_ = true;
    const bool want_stored = cb_stored->isChecked();
    switch (cursor.switch_curve(*source_.chart, source_.view ? source_.view() : CursorView{}, want_stored)) {
    case CurveCursor::Switch::close:
        close();
        break;
    case CurveCursor::Switch::forced_back:
        cb_stored->setChecked(cursor.stored); // comes back here and returns at once
        showCursor();
        emit chart_repaint_requested();
        break;
    case CurveCursor::Switch::moved:
        showCursor();
        emit chart_repaint_requested();
        break;
    }
    click_running_ = false;
}

// Returns true when the click was used. Series of the curve not being followed are refused: with
// the stored curve followed, a click on series 1 gives false and leaves the cursor where it is.
bool Tform_cursor::pick(int series, int index)
{
    if (!isVisible() || !source_.chart)
        return false;
    const bool on_followed = cursor.stored ? (series == 3 || series == 4) : (series == 1 || series == 2);
    if (!on_followed || index < 0)
        return false;
    cursor.index = index;
    get_values();
    // The point could not be read and the window has closed, but the click did belong to the
    // followed curve, so it still counts as used.
    if (!isVisible())
        return true;
    showCursor();
    emit chart_repaint_requested();
    activateWindow();
    return true;
}

void Tform_cursor::refresh()
{
    if (!isVisible())
        return;
    get_values();
    if (isVisible()) {
        showCursor();
        emit chart_repaint_requested();
    }
}

// Unchecking the box emits toggled, and cb_storedClick() then does the actual switch, labels and
// repaint included.
void Tform_cursor::switch_to_live()
{
    if (!isVisible() || !cursor.stored)
        return;
    // Without a live curve there is nothing left to follow: the window and
    // its cross go with the stored curve.
    if (!source_.chart || source_.chart->series(2).empty())
        close();
    else
        cb_stored->setChecked(false);
}

void Tform_cursor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    click_running_ = false;
    if (source_.chart) {
        // A failed open closes the window while open_ is still false, so hideEvent() sends no
        // open_changed(false) for an opening that was never announced.
        if (!cursor.open(*source_.chart, source_.view ? source_.view() : CursorView{})) {
            close();
            return;
        }
        // The cursor has already chosen its curve; the box only has to show it. Unblocked, toggled
        // would run cb_storedClick() and switch a second time.
        const QSignalBlocker quiet(cb_stored);
        cb_stored->setChecked(cursor.stored);
    }
    open_ = true;
    emit open_changed(true);
    showCursor();
    emit chart_repaint_requested();
}

void Tform_cursor::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e);
}

void Tform_cursor::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // open_ pairs the signals: each open_changed(false) answers an earlier open_changed(true),
    // whichever way the window was hidden.
    if (!open_)
        return;
    open_ = false;
    emit open_changed(false);
    emit chart_repaint_requested();
}

void Tform_cursor::keyPressEvent(QKeyEvent *e)
{
    // Only the keypad steps the cursor; plus and minus of the main keyboard lack this modifier and
    // go to the base class.
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (keypad && e->key() == Qt::Key_Plus)
        buClick();
    else if (keypad && e->key() == Qt::Key_Minus)
        bdClick();
    else
        QDialog::keyPressEvent(e);
}
