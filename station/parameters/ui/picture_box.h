#pragma once

#include <QPixmap>
#include <QWidget>

// A picture control (logos). Deliberately not a label: the language files
// and the master language file treat labels as captions, and a picture has
// no caption to translate.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(const QString &name, QWidget *parent = nullptr);

    void setPixmap(const QPixmap &picture);
    const QPixmap &pixmap() const { return picture_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPixmap picture_;
};
