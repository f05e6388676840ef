#pragma once

#include <QColor>
#include <QLabel>

// Status panel 3: the transmitter's state as a colour. The panel's text is
// the state's one character (" " polling, ">" busy, "E" retry, "" off); it
// is never shown, only its colour is painted.
class LinkStatePanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Lime, yellow, red, or the button face colour; any other text (the
    // transmitter sets none) reads as off.
    static QColor colour_of(const QString &text);

protected:
    void paintEvent(QPaintEvent *e) override;
};
