#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

// Plays the station's wav files without waiting. A missing file or no sound
// device plays nothing, without a message; a new sound cuts off the one
// still playing.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    void play(const QString &file);
    QString last_played() const { return last_played_; }

private:
    QSoundEffect *effect_ = nullptr;
    QString last_played_;
};
